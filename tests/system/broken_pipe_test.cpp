// The built programs against a printer port whose reader goes away during a print: the write
// fails with "I/O error 32.", the tape is kept and the program goes on, in vornel-replay and in
// the program's window (which must not die of SIGPIPE however it is started).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "port_reader.h"
#include "run_program.h"

using namespace std::chrono_literals;
using vornel::testing::runProgram;
namespace fs = std::filesystem;

namespace {

class Folder {
public:
    Folder()
    {
        std::string pattern = fs::temp_directory_path().string() + "/vornel-system-XXXXXX";
        m_path = ::mkdtemp(pattern.data());
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string path(const std::string& name = "") const
    {
        return name.empty() ? m_path : m_path + "/" + name;
    }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

private:
    std::string m_path;
};

std::string amountLine(int i)
{
    std::string amount = std::to_string(i) + ".00 +";
    return std::string(24 - amount.size(), ' ') + amount;
}

// A tape of `lines` amount lines, as a tape file.
std::string tapeFile(int lines)
{
    std::string bytes;
    for (int i = 0; i < lines; ++i)
        bytes += amountLine(i) + "\r\n";
    return bytes;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// Each column count writes the tape a different way, and a multi-column print must take its
// filler lines away again after the failed write.
class ReplayBrokenPort : public ::testing::TestWithParam<int> {};

TEST_P(ReplayBrokenPort, the_print_fails_with_io_error_32_and_keeps_the_tape)
{
    Folder folder;
    folder.write("big.tap", tapeFile(1000));
    ASSERT_EQ(::mkfifo(folder.path("lpt1").c_str(), 0600), 0);
    folder.write("print.script", "openfile big.tap\n"
                                 "click LoadButton\n"
                                 "port lpt1 lpt1\n"
                                 "columns " +
                                     std::to_string(GetParam()) +
                                     "\n"
                                     "click btnPrint\n"
                                     "say after the print\n"
                                     "dump\n");
    vornel::testing::VanishingReader reader(folder.path("lpt1"));
    auto run = runProgram({VORNEL_REPLAY, "print.script"}, folder.path(), {}, 60s);
    EXPECT_TRUE(reader.filled());
    EXPECT_EQ(run.status, "exit 0") << run.err;
    EXPECT_TRUE(contains(run.out, "dialog OpenDialog1 ok\nerror: I/O error 32.\nafter the print\n"))
        << run.out.substr(0, 300);
    EXPECT_FALSE(contains(run.out, "info:"));
    EXPECT_TRUE(contains(run.out, "\ntape 1000\n0 |" + amountLine(0) + "|\n"));
    EXPECT_TRUE(contains(run.out, "\n999 |" + amountLine(999) + "|\nselected 999\n"));
}

INSTANTIATE_TEST_SUITE_P(Columns, ReplayBrokenPort, ::testing::Values(0, 1, 2),
                         [](const auto& info) {
                             return "column_item_" + std::to_string(info.param);
                         });

#ifdef VORNEL_PROGRAM
// The window's own print path is tested in the widget tests; here the program as started from a
// desktop: it ignores SIGPIPE from its start on, so that a write to a port whose reader went away
// fails instead of ending it.
TEST(ProgramStartUp, the_program_ignores_sigpipe)
{
    Folder folder;
    int pid = vornel::testing::startProgram({VORNEL_PROGRAM}, folder.path(),
                                            {"QT_QPA_PLATFORM=offscreen"}, folder.path("out"),
                                            folder.path("err"));
    auto ignored = [&] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string key, value;
        while (status >> key) {
            if (key == "SigIgn:") {
                status >> value;
                return (std::stoull(value, nullptr, 16) >> (SIGPIPE - 1) & 1) != 0;
            }
        }
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!ignored() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(ignored());
    // A SIGPIPE now leaves it running.
    ::kill(pid, SIGPIPE);
    std::this_thread::sleep_for(300ms);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the program ended";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}
#endif
