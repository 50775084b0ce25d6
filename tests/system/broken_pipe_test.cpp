// The built programs against a printer port whose reader goes away during a print: the write
// fails with "I/O error 32.", the tape is kept and the program goes on, in vornel-replay and in
// the program's window (which must not die of SIGPIPE however it is started).
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "port_reader.h"
#include "run_program.h"
#include "tape_lines.h"
#include "test_files.h"

using namespace std::chrono_literals;
using vornel::testing::amountLine;
using vornel::testing::runProgram;
using vornel::testing::TempFolder;

namespace {

// A tape of `lines` amount lines, as a tape file.
std::string tapeFile(int lines)
{
    std::string bytes;
    for (int i = 0; i < lines; ++i)
        bytes += amountLine(std::to_string(i) + ".00", '+') + "\r\n";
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
    TempFolder folder;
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
    EXPECT_TRUE(contains(run.out, "\ntape 1000\n0 |" + amountLine("0.00", '+') + "|\n"));
    EXPECT_TRUE(contains(run.out, "\n999 |" + amountLine("999.00", '+') + "|\nselected 999\n"));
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
    TempFolder folder;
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
