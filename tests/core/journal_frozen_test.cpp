// The journal's writer on a real ext4 file system that is frozen (fsfreeze) while commands keep
// coming: the window's thread must go on appending without waiting for the thaw, and once the
// file system answers again every record reaches the file, in order. The file system is an image
// file on the disk mounted through a loop device; where that cannot be done (no root, no loop
// devices, no mkfs.ext4) the test skips and says why.
#include <gtest/gtest.h>

#ifdef __linux__

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/journal/journal_writer.h"
#include "core/journal/record_format.h"
#include "core/sys/journal_files.h"
#include "staging_runtime.h"

namespace {

using namespace vornel;
namespace fs = std::filesystem;

std::string readWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An ext4 file system of 64 MB in an image file beside the other temporary files, mounted on a
// folder of its own. Thawed, unmounted and removed at the end, whatever happened.
class Ext4Image {
public:
    Ext4Image()
    {
        const std::string base =
            (fs::temp_directory_path() / ("vornel-frozen-" + std::to_string(::getpid()))).string();
        m_image = base + ".img";
        m_mount = base + ".mnt";
        fs::remove_all(m_mount);
        fs::remove(m_image);
        if (::geteuid() != 0) {
            m_skip = "mounting a file system needs root";
            return;
        }
        fs::create_directories(m_mount);
        if (std::system(("truncate -s 64M '" + m_image + "' && mkfs.ext4 -q -F '" + m_image +
                         "' >/dev/null 2>&1")
                            .c_str()) != 0) {
            m_skip = "no ext4 image can be made here (mkfs.ext4)";
            return;
        }
        if (std::system(
                ("mount -o loop '" + m_image + "' '" + m_mount + "' >/dev/null 2>&1").c_str()) !=
            0) {
            m_skip = "no loop device can be mounted here";
            return;
        }
        m_mounted = true;
        m_dir = ::open(m_mount.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_dir < 0)
            m_skip = std::string("the mounted folder cannot be opened: ") + std::strerror(errno);
    }
    ~Ext4Image()
    {
        thaw();
        if (m_dir >= 0)
            ::close(m_dir);
        if (m_mounted && ::umount(m_mount.c_str()) != 0)
            ::umount2(m_mount.c_str(), MNT_DETACH);
        std::error_code ignored;
        fs::remove_all(m_mount, ignored);
        fs::remove(m_image, ignored);
    }
    Ext4Image(const Ext4Image&) = delete;
    Ext4Image& operator=(const Ext4Image&) = delete;

    // Why the test cannot run here; empty when it can.
    const std::string& skip() const { return m_skip; }
    const std::string& path() const { return m_mount; }

    // Whether the file system was frozen; when not, why in `why`.
    bool freeze(std::string& why)
    {
        if (::ioctl(m_dir, FIFREEZE, 0) != 0) {
            why = std::strerror(errno);
            return false;
        }
        m_frozen = true;
        return true;
    }
    void thaw()
    {
        if (m_frozen && ::ioctl(m_dir, FITHAW, 0) == 0)
            m_frozen = false;
    }

private:
    std::string m_image;
    std::string m_mount;
    std::string m_skip;
    bool m_mounted = false;
    bool m_frozen = false;
    int m_dir = -1;
};

// Thaws the file system when it goes out of scope: declared after everything that may wait for
// the file system, so that it thaws first on every way out of the test.
struct ThawAtExit {
    Ext4Image& image;
    ~ThawAtExit() { image.thaw(); }
};

// What the kernel says a thread is waiting in, for the failure's message.
std::string stackOf(long tid)
{
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    std::string stack = readWhole(task + "/stack");
    if (stack.empty())
        stack = "(no kernel stack readable) waiting in " + readWhole(task + "/wchan");
    return stack;
}

std::string payload(int i)
{
    return "amount " + std::to_string(i) + " +" +
           std::string(static_cast<std::size_t>(i % 40), '.');
}

// A writer of a session file in a journal folder on the image.
class JournalFrozenDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!image.skip().empty())
            GTEST_SKIP() << image.skip();
        if (!runtime.skip().empty())
            GTEST_SKIP() << runtime.skip();
        m_folder = std::make_unique<sys::JournalFolder>(image.path() + "/state/vornel");
        m_writer = std::make_unique<journal::Writer>(
            [folder = m_folder.get()] {
                return folder->medium(folder->createLocked("session-1.journal"),
                                      "session-1.journal");
            },
            journal::header());
    }

    // The payloads of the records in the session file, in order.
    std::vector<std::string> recordsInFile() const
    {
        const std::string bytes = readWhole(fs::path(m_folder->path()) / "session-1.journal");
        const journal::Contents contents = journal::readContents(bytes);
        return {contents.records.begin(), contents.records.end()};
    }

    journal::Writer& writer() { return *m_writer; }

    Ext4Image image;
    vornel::testing::StagingRuntime runtime;
    std::unique_ptr<sys::JournalFolder> m_folder;
    std::unique_ptr<journal::Writer> m_writer;
};

} // namespace

// A freeze writes a file's pages back and guards them first, so that the next store into one is a
// write fault, which waits in ext4_page_mkwrite until the thaw. The window's thread stores its
// records into the pages of a staging file in memory, which no freeze reaches: it goes on while
// the file system is frozen, and the writer's thread brings the records into the file once it
// thaws.
TEST_F(JournalFrozenDisk, appends_go_on_while_the_file_system_is_frozen_and_reach_the_file_after)
{

    // Commands before the freeze, made durable: the pages they are in have been written back.
    std::vector<std::string> payloads;
    int n = 0;
    for (; n < 300; ++n) {
        payloads.push_back(payload(n));
        writer().append(payloads.back());
    }
    ASSERT_TRUE(writer().waitDurable(std::chrono::seconds(10)));
    for (; n < 400; ++n) {
        payloads.push_back(payload(n));
        writer().append(payloads.back());
    }

    std::string why;
    ASSERT_TRUE(image.freeze(why)) << "the file system could not be frozen: " << why;
    // The window's thread: commands keyed on while the file system is frozen, across many pages.
    std::atomic<long> windowThread{0};
    std::atomic<int> appended{0};
    std::future<void> window = std::async(std::launch::async, [&] {
        windowThread.store(::syscall(SYS_gettid));
        for (int i = 0; i < 2000; ++i) {
            writer().append(payload(400 + i));
            appended.fetch_add(1);
        }
    });
    ThawAtExit thawAtExit{image};
    for (int i = 0; i < 2000; ++i)
        payloads.push_back(payload(400 + i));

    // A liveness bound, generous: 2000 appends take well under a millisecond.
    const bool done = window.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    const int before = appended.load();
    std::string stack;
    if (!done)
        stack = stackOf(windowThread.load());
    image.thaw();
    window.wait();
    EXPECT_TRUE(done) << "the window's thread waited for the frozen file system after " << before
                      << " of 2000 appends, in:\n"
                      << stack;

    // Once thawed, every record reaches the file, in order.
    EXPECT_TRUE(writer().waitDurable(std::chrono::seconds(10)));
    writer().close();
    EXPECT_FALSE(writer().takeError().has_value());
    EXPECT_EQ(recordsInFile(), payloads);
}

// The write faults that the window's thread took, the thread's own count.
long faultsOfThisThread()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// After each sync the system has written the pages back and guards them again: the next store
// into one is a write fault, which ext4 meets by starting a transaction of its journal, and so
// waits for the disk when the disk is slow. The window's thread must never be the one to take it:
// the writer's thread takes it for the page the next record goes into and the one after.
TEST_F(JournalFrozenDisk, an_append_after_a_sync_takes_no_write_fault_on_its_thread)
{
    std::vector<std::string> payloads;
    std::vector<long> faults;
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(writer().waitDurable(std::chrono::seconds(10)));
        // Records of 1.5 KB, so that some go on into the next page.
        payloads.push_back(payload(round) + std::string(1500, '='));
        const long before = faultsOfThisThread();
        writer().append(payloads.back());
        faults.push_back(faultsOfThisThread() - before);
    }
    EXPECT_EQ(faults, std::vector<long>(20, 0));
    writer().close();
    EXPECT_EQ(recordsInFile(), payloads);
}

#endif // __linux__
