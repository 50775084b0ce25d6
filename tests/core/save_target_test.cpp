// What a save meets at and beside its target: something other than a regular file at the name
// (directly or through symbolic links), the temporary files of earlier saves, and other users
// watching the folder while the new file is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/sys/temporary_file.h"
#include "core/tape.h"
#include "core/tapefile.h"
#include "expect_error.h"
#include "row_name.h"
#include "temporary_kinds.h"
#include "test_files.h"

using namespace vornel;
using vornel::testing::entriesOf;
using vornel::testing::errorOf;
using vornel::testing::readBytes;
using vornel::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

// The smallest tape that shows a save took place: its file holds exactly "12.50 +" and a CR LF.
Tape oneLine()
{
    Tape t;
    t.append("12.50 +");
    return t;
}

// What stands at a name: "missing", "fifo", "chardev", "link", "folder", or a regular file's bytes.
std::string whatIs(const std::string& path)
{
    struct stat st;
    // lstat looks at the name itself and does not follow links, so a dangling link is reported as
    // "link" and not as "missing".
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    // The special kinds are sorted out before the bytes are read, since opening a FIFO for reading
    // would wait for a writer.
    if (S_ISFIFO(st.st_mode))
        return "fifo";
    if (S_ISCHR(st.st_mode))
        return "chardev";
    if (S_ISLNK(st.st_mode))
        return "link";
    if (S_ISDIR(st.st_mode))
        return "folder";
    return readBytes(path);
}

struct TargetRow {
    const char* what;
    std::function<bool(const TempFolder&)> make; // false when the system does not allow it
    // Empty when the save has to succeed.
    std::string error;                           // of a save of "x.tap"
    // Has to name every entry of the folder, because the test compares the full listing with it.
    std::vector<std::pair<std::string, std::string>> after; // names and what stands there
    // Lets GoogleTest print the row's description in messages instead of its raw bytes.
    friend void PrintTo(const TargetRow& row, std::ostream* os) { *os << row.what; }
};

class SaveTargets : public ::testing::TestWithParam<TargetRow> {};

// Makes a symbolic link at `at` that points to `to`. A relative `to` is stored as given and
// resolved from the folder of the link, so "pipe" means the entry beside "x.tap".
bool link(const std::string& to, const std::string& at)
{
    return ::symlink(to.c_str(), at.c_str()) == 0;
}

std::vector<TargetRow> targetRows()
{
    const std::string saved = "12.50 +\r\n";
    return {
        {"a FIFO at the name",
         [](const TempFolder& d) { return ::mkfifo(d.path("x.tap").c_str(), 0600) == 0; },
         "File access denied",
         {{"x.tap", "fifo"}}},
        {"a FIFO through a symlink",
         [](const TempFolder& d) {
             return ::mkfifo(d.path("pipe").c_str(), 0600) == 0 && link("pipe", d.path("x.tap"));
         },
         "File access denied",
         {{"pipe", "fifo"}, {"x.tap", "link"}}},
        // A device node of the test's own (the null device's numbers), never one of /dev.
        {"a device node through a symlink",
         [](const TempFolder& d) {
             // Making a device node usually needs root; without that right mknod fails, the row
             // returns false and the test is skipped.
             return ::mknod(d.path("dev").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 &&
                    link(d.path("dev"), d.path("x.tap"));
         },
         "File access denied",
         {{"dev", "chardev"}, {"x.tap", "link"}}},
        {"a symlink to a folder",
         [](const TempFolder& d) {
             return ::mkdir(d.path("sub").c_str(), 0700) == 0 && link("sub", d.path("x.tap"));
         },
         "File access denied",
         {{"sub", "folder"}, {"x.tap", "link"}}},
        {"a dangling symlink",
         [](const TempFolder& d) { return link("new.tap", d.path("x.tap")); },
         "",
         {{"new.tap", saved}, {"x.tap", "link"}}},
        {"a dangling absolute symlink",
         [](const TempFolder& d) { return link(d.path("new.tap"), d.path("x.tap")); },
         "",
         {{"new.tap", saved}, {"x.tap", "link"}}},
        {"two links the last of them dangling",
         [](const TempFolder& d) {
             // The chain is x.tap, y.tap, new.tap. The file has to appear at the last name with
             // both links still in place, so neither link may be replaced by the saved file.
             return link("y.tap", d.path("x.tap")) && link("new.tap", d.path("y.tap"));
         },
         "",
         {{"new.tap", saved}, {"x.tap", "link"}, {"y.tap", "link"}}},
        {"a symlink loop",
         [](const TempFolder& d) {
             // Each link points to the other, so the name never resolves. 40 is the Linux error
             // number ELOOP, which the save reports as a plain I/O error.
             return link("y.tap", d.path("x.tap")) && link("x.tap", d.path("y.tap"));
         },
         "I/O error 40",
         {{"x.tap", "link"}, {"y.tap", "link"}}},
        {"a dangling symlink into a missing folder",
         [](const TempFolder& d) { return link("none/new.tap", d.path("x.tap")); },
         "Invalid filename",
         {{"x.tap", "link"}}},
    };
}

} // namespace

TEST_P(SaveTargets, only_a_regular_file_is_written_and_links_are_followed)
{
    const TargetRow& row = GetParam();
    TempFolder dir;
    if (!row.make(dir))
        GTEST_SKIP() << "the system does not allow " << row.what;
    // errorOf gives the message of the failure, or an empty text when the save goes through, so
    // one comparison covers both kinds of row.
    EXPECT_EQ(errorOf([&] { writeTapeFile(dir.path("x.tap"), oneLine()); }), row.error);
    std::vector<std::string> names;
    for (const auto& [name, what] : row.after) {
        names.push_back(name);
        EXPECT_EQ(whatIs(dir.path(name)), what) << name;
    }
    // Sorted so that a row may list its names in any order. The comparison of the whole folder
    // also catches a temporary file left behind by a failed save.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(entriesOf(dir.path()), names) << "nothing else is left in the folder";
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveTargets, ::testing::ValuesIn(targetRows()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in test
                             // names, so "a FIFO at the name" becomes "a_FIFO_at_the_name". Two
                             // descriptions that differ only in punctuation would clash.
                             std::string n;
                             for (const char* c = info.param.what; *c; ++c)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

namespace {

// One file lying beside the tape before a save, and whether that save has to delete it.
struct StaleRow {
    const char* what;
    const char* name;        // made beside "x.tap" before its save
    bool locked;             // held locked, as by a save of another instance that is running
    sys::TemporaryKind kind; // of the save
    bool removed;
    friend void PrintTo(const StaleRow& row, std::ostream* os) { *os << row.what; }
};

class StaleTemporaryFiles : public ::testing::TestWithParam<StaleRow> {};

} // namespace

TEST_P(StaleTemporaryFiles, the_next_save_removes_only_what_killed_saves_of_that_file_left)
{
    const StaleRow& row = GetParam();
    TempFolder dir;
    dir.write("x.tap", "old\r\n");
    dir.write(row.name, "a part of a tape");
    int held = -1;
    if (row.locked) {
        // A read-only descriptor is enough for flock. The lock belongs to this opening of the
        // file, so it also conflicts with one that the save opens itself, although both are in the
        // same process.
        held = ::open(dir.path(row.name).c_str(), O_RDONLY);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }
    // The lock is held during the whole save and released by the close after it.
    writeTapeFile(dir.path("x.tap"), oneLine(), row.kind);
    if (held >= 0)
        ::close(held);
    EXPECT_EQ(readBytes(dir.path("x.tap")), "12.50 +\r\n");
    // A file that must survive has to keep its bytes too, so truncating it would fail as well.
    EXPECT_EQ(whatIs(dir.path(row.name)), row.removed ? "missing" : "a part of a tape");
}

// Only a leading dot, the tape's own name, ".vornel-" and eight letters or digits make a match.
// Each refused name breaks one part of that: another tape, four characters, no dot in front, or a
// dot as the eighth character. The held file matches in full and is spared for its lock alone. The
// second row shows that a save without a named temporary file cleans up too.
INSTANTIATE_TEST_SUITE_P(
    Rows, StaleTemporaryFiles,
    ::testing::Values(StaleRow{"left_by_a_killed_save", ".x.tap.vornel-Ab3dE5gH", false,
                               sys::TemporaryKind::Named, true},
                      StaleRow{"left_by_a_killed_save_and_met_by_an_unnamed_save",
                               ".x.tap.vornel-Ab3dE5gH", false, sys::TemporaryKind::Unnamed, true},
                      StaleRow{"held_by_a_running_save", ".x.tap.vornel-Ab3dE5gH", true,
                               sys::TemporaryKind::Named, false},
                      StaleRow{"of_another_tape_file", ".y.tap.vornel-Ab3dE5gH", false,
                               sys::TemporaryKind::Named, false},
                      StaleRow{"a_name_that_is_too_short", ".x.tap.vornel-Ab3d", false,
                               sys::TemporaryKind::Named, false},
                      StaleRow{"a_name_without_the_leading_dot", "x.tap.vornel-Ab3dE5gH", false,
                               sys::TemporaryKind::Named, false},
                      StaleRow{"a_name_with_other_characters", ".x.tap.vornel-Ab3dE5g.", false,
                               sys::TemporaryKind::Named, false}),
    [](const auto& info) { return std::string(info.param.what); });

// Checks the name rule without any files: eight characters at the end match, seven and nine do
// not, and the tape is not its own temporary file.
TEST(StaleTemporaryFiles, the_temporary_names_of_a_file)
{
    EXPECT_TRUE(sys::isTemporaryOf(".a.tap.vornel-00000000", "a.tap"));
    EXPECT_FALSE(sys::isTemporaryOf(".a.tap.vornel-0000000", "a.tap"));
    EXPECT_FALSE(sys::isTemporaryOf(".a.tap.vornel-000000000", "a.tap"));
    EXPECT_FALSE(sys::isTemporaryOf(".b.tap.vornel-00000000", "a.tap"));
    EXPECT_FALSE(sys::isTemporaryOf("a.tap", "a.tap"));
}

namespace {
class TemporaryFileWatched : public ::testing::TestWithParam<vornel::testing::TemporaryKindRow> {};
} // namespace

// Another user lists the folder and opens every file in it but the tape while the tape, kept
// 0600 by its owner, is saved again and again: not one open of a temporary file succeeds. The
// watcher is a child that has given up root, which passes every permission check.
TEST_P(TemporaryFileWatched, no_other_user_can_open_the_temporary_file)
{
    // Only root may switch the child to another user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to watch as another user";
    TempFolder dir;
    dir.write("x.tap", "old\r\n");
    ::chmod(dir.path("x.tap").c_str(), 0600);
    Tape tape;
    // A long tape keeps each save busy for longer, which gives the watcher more chances to catch
    // the temporary file.
    for (int i = 0; i < 40000; ++i)
        tape.append("                 12.50 +");

    // `stop` tells the watcher to finish by being closed, and `report` brings back its counts.
    int stop[2], report[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(report), 0);
    pid_t watcher = ::fork();
    // The child closes its own copy of the write end of `stop`; otherwise it would never see the
    // end of that pipe. It leaves through _exit, so the parent's test state and folder are not
    // cleaned up twice.
    if (watcher == 0) {
        ::close(stop[1]);
        ::close(report[0]);
        // The group goes first: once the user is changed, the process no longer has the right to
        // change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
        long seen = 0, opened = 0;
        char c;
        // On the non-blocking pipe read returns -1 while the parent holds the write end, and 0
        // once it is closed, which ends the loop.
        while (::read(stop[0], &c, 1) < 0) {
            DIR* d = ::opendir(dir.path().c_str());
            if (!d)
                continue;
            while (dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                if (name == "." || name == ".." || name == "x.tap")
                    continue;
                // Counts sightings and not distinct files: one file met in two listings counts
                // twice.
                ++seen;
                // O_NONBLOCK keeps the open from waiting should the entry be a FIFO.
                int fd = ::open(dir.path(name).c_str(), O_RDONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ++opened;
                    ::close(fd);
                }
            }
            ::closedir(d);
        }
        const std::string r = std::to_string(seen) + " " + std::to_string(opened);
        (void)!::write(report[1], r.data(), r.size());
        ::_exit(0);
    }
    ::close(stop[0]);
    ::close(report[1]);
    // The watcher runs beside all of these saves; closing `stop` afterwards ends it.
    for (int i = 0; i < 30; ++i)
        writeTapeFile(dir.path("x.tap"), tape, GetParam().kind);
    ::close(stop[1]);
    // Zero-filled and read one byte short, so the text stays terminated. The parent has closed its
    // write end, so a child that exits without reporting gives an empty read instead of a hang.
    char buf[64] = {};
    (void)!::read(report[0], buf, sizeof buf - 1);
    ::close(report[0]);
    int status = 0;
    ::waitpid(watcher, &status, 0);
    // Exit status 3 means that the child kept its old identity, and its counts would then prove
    // nothing.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the watcher could not give up root";
    // Without a report both stay at -1, so the check for 0 opens fails instead of passing on no
    // data.
    long seen = -1, opened = -1;
    std::sscanf(buf, "%ld %ld", &seen, &opened);
    RecordProperty("temporary_files_seen", static_cast<int>(seen));
    EXPECT_EQ(opened, 0) << "seen " << seen;
    // With named files a count of 0 would mean that the watcher never had a chance to open one. An
    // unnamed file has no entry to list, so nothing is required there.
    if (GetParam().kind == sys::TemporaryKind::Named)
        EXPECT_GT(seen, 0) << "the watcher saw none of the named temporary files";
    struct stat st;
    ASSERT_EQ(::stat(dir.path("x.tap").c_str(), &st), 0);
    // The saves must also leave the tape's own permissions at 0600. The mask drops the file type
    // and keeps all permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TemporaryFileWatched,
                         ::testing::ValuesIn(vornel::testing::kTemporaryKinds),
                         vornel::testing::RowName());
