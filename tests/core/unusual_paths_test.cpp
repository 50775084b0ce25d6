// Tape files and printer ports that are not what they seem: FIFOs, devices, sockets, folders and
// symbolic links in the place of a tape file or a port. None may block, read without end, or be
// made into a regular file; each gives the text of the error box that fits. Every case runs in a
// child with an alarm, so that a hang fails the case instead of the run.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/sys/port_device.h"
#include "core/tape.h"
#include "core/tapefile.h"
#include "expect_error.h"
#include "in_child.h"
#include "row_name.h"
#include "tape_lines.h"
#include "test_files.h"

using namespace vornel;
using vornel::testing::errorOf;
using vornel::testing::inChild;
using vornel::testing::linesOf;
using vornel::testing::readBytes;
using vornel::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

// A Unix socket bound at `path` (the socket itself may close: its name stays).
void makeSocket(const std::string& path)
{
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::close(s);
}

struct LoadRow {
    const char* what;
    // Makes what stands at the name "x.tap" in the folder.
    std::function<void(const TempFolder&)> make;
    std::string error;
    friend void PrintTo(const LoadRow& row, std::ostream* os) { *os << row.what; }
};

class LoadOfSpecialFiles : public ::testing::TestWithParam<LoadRow> {};

std::vector<LoadRow> loadRows()
{
    return {
        {"a FIFO that no one writes",
         [](const TempFolder& d) { ::mkfifo(d.path("x.tap").c_str(), 0600); },
         "File access denied"},
        {"dev zero through a tap symlink",
         [](const TempFolder& d) { fs::create_symlink("/dev/zero", d.path("x.tap")); },
         "File access denied"},
        {"dev null through a tap symlink",
         [](const TempFolder& d) { fs::create_symlink("/dev/null", d.path("x.tap")); },
         "File access denied"},
        {"a Unix socket", [](const TempFolder& d) { makeSocket(d.path("x.tap")); },
         "File access denied"},
        {"a folder", [](const TempFolder& d) { fs::create_directory(d.path("x.tap")); },
         "File access denied"},
        {"a symlink loop",
         [](const TempFolder& d) {
             fs::create_symlink("y.tap", d.path("x.tap"));
             fs::create_symlink("x.tap", d.path("y.tap"));
         },
         "I/O error 40"},
        {"a dangling symlink",
         [](const TempFolder& d) { fs::create_symlink("missing.tap", d.path("x.tap")); },
         "File not found"},
    };
}

} // namespace

// The tape keeps what it held: nothing was read.
TEST_P(LoadOfSpecialFiles, is_refused_at_once_with_the_fitting_error)
{
    TempFolder dir;
    GetParam().make(dir);
    std::string r = inChild(
        [&] {
            Tape tape;
            tape.append("kept");
            std::string e = errorOf([&] { readTapeFile(dir.path("x.tap"), tape); });
            return e + "|" + std::to_string(tape.count()) + "|" + tape.lineText(0);
        },
        5);
    EXPECT_EQ(r, GetParam().error + "|1|kept");
}

INSTANTIATE_TEST_SUITE_P(Rows, LoadOfSpecialFiles, ::testing::ValuesIn(loadRows()),
                         vornel::testing::RowName());

namespace {

struct PortRow {
    const char* what;
    std::function<void(const TempFolder&)> make; // what stands at "lpt1" before the print
    sys::PortOpening opening;
    std::size_t bytes;  // written after the open
    std::string result; // the error, or "" when the print went through
    std::string after;  // what stands at "lpt1" afterwards: "missing", "fifo", or its bytes
    friend void PrintTo(const PortRow& row, std::ostream* os) { *os << row.what; }
};

class PortOpenings : public ::testing::TestWithParam<PortRow> {};

void nothing(const TempFolder&) {}
void fifo(const TempFolder& d)
{
    ::mkfifo(d.path("lpt1").c_str(), 0600);
}

std::vector<PortRow> portRows()
{
    return {
        {"a missing device is not made", nothing, sys::PortOpening::Device, 5, "File not found",
         "missing"},
        {"a FIFO that no one reads", fifo, sys::PortOpening::Device, 5, "I/O error 6", "fifo"},
        {"a FIFO that no one reads as the replay's port file", fifo, sys::PortOpening::CreatedFile,
         5, "I/O error 6", "fifo"},
        {"the replay's port file is created anew", nothing, sys::PortOpening::CreatedFile, 5, "",
         "xxxxx"},
        {"an old port file is emptied",
         [](const TempFolder& d) { std::ofstream(d.path("lpt1")) << "old old"; },
         sys::PortOpening::Device, 3, "", "xxx"},
    };
}

} // namespace

TEST_P(PortOpenings, open_without_blocking_or_creating_a_device)
{
    const PortRow& row = GetParam();
    TempFolder dir;
    row.make(dir);
    const std::string path = dir.path("lpt1");
    std::string r = inChild(
        [&] {
            return errorOf([&] {
                auto out = sys::openPortDevice(path, row.opening);
                out->write(std::string(row.bytes, 'x'));
                out->close();
            });
        },
        5);
    EXPECT_EQ(r, row.result);
    struct stat st;
    const std::string after = ::lstat(path.c_str(), &st) != 0 ? "missing"
                              : S_ISFIFO(st.st_mode)          ? "fifo"
                                                              : readBytes(path);
    EXPECT_EQ(after, row.after);
}

INSTANTIATE_TEST_SUITE_P(Rows, PortOpenings, ::testing::ValuesIn(portRows()),
                         vornel::testing::RowName());

// A reader that holds the FIFO open and never reads: once the pipe is full, the print waits for
// the stall limit and then fails, rather than hang.
TEST(PortStall, a_port_that_takes_nothing_fails_after_the_stall_limit)
{
    TempFolder dir;
    const std::string path = dir.path("lpt1");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string r = inChild(
        [&] {
            return errorOf([&] {
                auto out = sys::openPortDevice(path, sys::PortOpening::Device,
                                               std::chrono::milliseconds(300));
                for (int i = 0; i < 1000; ++i)
                    out->write(std::string(1000, 'x'));
                out->close();
            });
        },
        5);
    ::close(reader);
    EXPECT_EQ(r, "I/O error 110");
}

// A port that drains slowly is waited for: the stall limit counts from the last byte taken.
TEST(PortStall, a_slow_reader_gets_the_whole_print)
{
    TempFolder dir;
    const std::string path = dir.path("lpt1");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETPIPE_SZ, 4096);
    pid_t pid = ::fork();
    if (pid == 0) {
        std::string e = errorOf([&] {
            auto out =
                sys::openPortDevice(path, sys::PortOpening::Device, std::chrono::milliseconds(500));
            out->write(std::string(100000, 'x'));
            out->close();
        });
        ::_exit(e.empty() ? 0 : 1);
    }
    std::size_t got = 0;
    char buf[512];
    for (int tries = 0; tries < 10000; ++tries) {
        ssize_t n = ::read(reader, buf, sizeof buf);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (n == 0 && got > 0)
            break;      // the writer has closed (before it opened, there is no writer either)
        ::usleep(1000); // half a kilobyte a millisecond at most
    }
    ::close(reader);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(got, 100000u);
}
