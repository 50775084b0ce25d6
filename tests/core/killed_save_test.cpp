// Saves killed while their temporary file exists, in a folder on a disk (not a tmpfs, which
// never flushes and so hides a missing flush or a wrong order of the steps): the tape file is
// always the old or the new one whole, and what a kill leaves the next save removes. An unnamed
// temporary file leaves nothing while it is written: only a kill in the moment between its
// naming and the rename, when it is already complete, can leave it (under its temporary name).
// A named one (where the file system has no unnamed files) is left by most kills.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/magic.h>
#include <random>
#include <string>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/tape.h"
#include "core/tapefile.h"
#include "row_name.h"
#include "temporary_kinds.h"
#include "test_files.h"

using namespace vornel;
using vornel::testing::entriesOf;
using vornel::testing::readBytes;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

bool onDisk(const std::string& folder)
{
    struct statfs st;
    return ::statfs(folder.c_str(), &st) == 0 && st.f_type != TMPFS_MAGIC &&
           st.f_type != RAMFS_MAGIC;
}

// A folder of its own on a disk: /var/tmp, else the test's working folder (the build tree).
class DiskFolder {
public:
    DiskFolder()
    {
        for (const std::string& base : {std::string("/var/tmp"), fs::current_path().string()}) {
            if (!onDisk(base))
                continue;
            std::string pattern = base + "/vornel-killed-XXXXXX";
            if (::mkdtemp(pattern.data())) {
                m_path = pattern;
                return;
            }
        }
    }
    ~DiskFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Whether the process holds a file of the folder open for writing: the save's temporary file,
// named or not (an unnamed one shows as "FOLDER/#INODE (deleted)"). The clean-up of stale files
// opens them for reading only.
bool holdsFileIn(pid_t pid, const std::string& folder)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    DIR* d = ::opendir((proc + "/fd").c_str());
    if (!d)
        return false;
    bool found = false;
    char target[4096];
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        ssize_t n = ::readlink((proc + "/fd/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0 ||
            !std::string_view(target, static_cast<std::size_t>(n)).starts_with(folder + "/"))
            continue;
        std::ifstream info(proc + "/fdinfo/" + e->d_name);
        std::string key, flags;
        while (info >> key >> flags && key != "flags:") {
        }
        if (key == "flags:" && (std::stoul(flags, nullptr, 8) & O_ACCMODE) == O_WRONLY) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Forks a child that saves `tape` as `path` and then waits to be killed.
pid_t saveInChild(const std::string& path, const Tape& tape, sys::TemporaryKind kind)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            writeTapeFile(path, tape, kind);
        } catch (...) {
            ::_exit(1);
        }
        ::pause();
        ::_exit(0);
    }
    return pid;
}

// Waits until `pid` holds a file of the folder open, or until the deadline; the moment it did.
bool waitUntilHeld(pid_t pid, const std::string& folder, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        if (holdsFileIn(pid, folder))
            return true;
        std::this_thread::yield();
    }
    return false;
}

class TapeFileKilledSaveSlow : public ::testing::TestWithParam<vornel::testing::TemporaryKindRow> {
};

} // namespace

TEST_P(TapeFileKilledSaveSlow,
       while_its_temporary_file_exists_leaves_a_whole_file_and_no_temporary_file)
{
    const sys::TemporaryKind kind = GetParam().kind;
    DiskFolder dir;
    if (dir.path().empty())
        GTEST_SKIP() << "no folder on a disk";
    const std::string path = dir.path() + "/big.tap";
    // Two tapes of 13 MB that differ in every line.
    Tape tapes[2];
    std::string bytes[2];
    for (int k = 0; k < 2; ++k) {
        char line[40];
        for (int i = 0; i < 500000; ++i) {
            int n = std::snprintf(line, sizeof line, "%*d.%02d %c", k == 0 ? 19 : 20, i, i % 100,
                                  "+-*/"[i % 4]);
            tapes[k].append(std::string_view(line, static_cast<std::size_t>(n)));
            bytes[k].append(line, static_cast<std::size_t>(n));
            bytes[k] += "\r\n";
        }
    }
    writeTapeFile(path, tapes[0]);
    ASSERT_EQ(readBytes(path), bytes[0]);

    // One save timed from its temporary file's opening to its closing sets the range of the
    // kill delays.
    Clock::duration held;
    {
        pid_t pid = saveInChild(path, tapes[1], kind);
        ASSERT_TRUE(waitUntilHeld(pid, dir.path(), Clock::now() + std::chrono::seconds(30)));
        const auto opened = Clock::now();
        while (holdsFileIn(pid, dir.path()))
            std::this_thread::yield();
        held = Clock::now() - opened;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ASSERT_EQ(readBytes(path), bytes[1]);
    int current = 1;

    constexpr int kKills = 200;
    std::mt19937 rng(12345);
    int torn = 0, newFileWhole = 0, killsThatLeftATemporaryFile = 0, partialLeft = 0,
        staleKeptBySave = 0;
    for (int run = 0; run < kKills; ++run) {
        const int next = 1 - current;
        // Up to a tenth past the calibrated time, so that some kills fall after the rename.
        const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(held) *
                           static_cast<long>(rng() % 1100) / 1000;
        const std::vector<std::string> before = entriesOf(dir.path());
        pid_t pid = saveInChild(path, tapes[next], kind);
        ASSERT_TRUE(waitUntilHeld(pid, dir.path(), Clock::now() + std::chrono::seconds(30)))
            << "run " << run;
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        const std::string now = readBytes(path);
        if (now == bytes[next]) {
            current = next;
            ++newFileWhole;
        } else if (now != bytes[current]) {
            ++torn;
        }
        // What this kill left, and what an earlier kill left that this save did not remove
        // (its clean-up runs before the temporary file is made, so before the kill).
        const std::vector<std::string> after = entriesOf(dir.path());
        for (const auto& name : after)
            if (name != "big.tap" &&
                std::find(before.begin(), before.end(), name) == before.end()) {
                ++killsThatLeftATemporaryFile;
                if (readBytes(dir.path() + "/" + name) != bytes[next])
                    ++partialLeft;
            }
        for (const auto& name : before)
            if (name != "big.tap" && std::find(after.begin(), after.end(), name) != after.end())
                ++staleKeptBySave;
    }
    RecordProperty("kills", kKills);
    RecordProperty("torn_files", torn);
    RecordProperty("kills_that_left_a_temporary_file", killsThatLeftATemporaryFile);
    RecordProperty("kills_after_the_rename", newFileWhole);
    RecordProperty("stale_files_the_next_save_kept", staleKeptBySave);
    RecordProperty("partial_temporary_files_left", partialLeft);
    const std::size_t temporaryFilesLeft = entriesOf(dir.path()).size() - 1;
    RecordProperty("temporary_files_left", static_cast<int>(temporaryFilesLeft));
    std::printf("%s: kills %d, torn files %d, kills that left a temporary file %d (%d of them "
                "partial), stale files the next save kept %d, temporary files left at the end %zu, "
                "new file whole %d, temporary file held %.1f ms\n",
                GetParam().what, kKills, torn, killsThatLeftATemporaryFile, partialLeft,
                staleKeptBySave, temporaryFilesLeft, newFileWhole,
                std::chrono::duration<double, std::milli>(held).count());
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(staleKeptBySave, 0);
    if (kind == sys::TemporaryKind::Unnamed)
        EXPECT_EQ(partialLeft, 0) << "an unnamed file got a name before it was complete";
    // At most the last kill's file, which no save has met yet.
    EXPECT_LE(temporaryFilesLeft, 1u);
    // Both outcomes were met, so the kills fell before and after the rename.
    EXPECT_GT(newFileWhole, 0);
    EXPECT_LT(newFileWhole, kKills);
    writeTapeFile(path, tapes[1 - current]);
    EXPECT_EQ(readBytes(path), bytes[1 - current]);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"big.tap"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, TapeFileKilledSaveSlow,
                         ::testing::ValuesIn(vornel::testing::kTemporaryKinds),
                         vornel::testing::RowName());
