// The journal's files on a real disk: the folder made the user's own, files that are no regular
// file passed over without waiting, the lock of a running window, and a writer killed at any
// moment, whose file holds every record appended before the kill.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "core/journal/journal_writer.h"
#include "core/journal/record_format.h"
#include "core/sys/journal_files.h"
#include "in_child.h"
#include "staging_runtime.h"
#include "test_files.h"

using namespace vornel;
using vornel::testing::TempFolder;

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat st{};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::system_error& e) {
        return e.what();
    }
    return "";
}

// A child process writes "record 0" to "record <k - 1>" to the session file `name` and is
// killed with SIGKILL right after the last append; whether it was. `staged`: through a staging
// file, with nothing made durable after the header before the kill.
bool killedAfterAppends(sys::JournalFolder& folder, const std::string& name, int k, bool staged)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        journal::Writer::Options options;
        if (staged)
            options.gather = std::chrono::hours(1);
        journal::Writer writer(
            [&] {
                return staged ? folder.medium(folder.createLocked(name), name)
                              : folder.medium(folder.createLocked(name));
            },
            journal::header(), options);
        // The file is laid out before the first record is taken by the window's thread.
        writer.waitDurable(std::chrono::seconds(10));
        for (int i = 0; i < k; ++i)
            writer.append("record " + std::to_string(i));
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}

} // namespace

TEST(JournalFiles, the_folder_and_the_ones_above_it_are_made_for_the_user_alone)
{
    TempFolder top;
    const std::string path = top.path("state/vornel");
    sys::JournalFolder folder(path);
    EXPECT_EQ(modeOf(top.path("state")), 0700u);
    EXPECT_EQ(modeOf(path), 0700u);
    folder.createLocked("one.journal");
    EXPECT_EQ(modeOf(path + "/one.journal"), 0600u);
}

TEST(JournalFiles, a_folder_open_to_others_is_made_the_users_own)
{
    TempFolder top;
    ASSERT_EQ(::mkdir(top.path("vornel").c_str(), 0777), 0);
    ::chmod(top.path("vornel").c_str(), 0777);
    sys::JournalFolder folder(top.path("vornel"));
    EXPECT_EQ(modeOf(top.path("vornel")), 0700u);
}

TEST(JournalFiles, a_link_or_a_file_at_the_folders_name_is_refused)
{
    TempFolder top;
    ASSERT_EQ(::mkdir(top.path("elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(top.path("elsewhere").c_str(), top.path("link").c_str()), 0);
    top.write("file", "x");
    EXPECT_EQ(errorOf([&] { sys::JournalFolder f(top.path("link")); }),
              std::system_error(ENOTDIR, std::generic_category()).what());
    EXPECT_NE(errorOf([&] { sys::JournalFolder f(top.path("file")); }), "");
    EXPECT_NE(errorOf([&] { sys::JournalFolder f(top.path("file/vornel")); }), "");
}

// A FIFO, a link and a folder at a journal's name are not read, and reading does not wait.
TEST(JournalFiles, only_regular_files_are_read)
{
    TempFolder top;
    sys::JournalFolder folder(top.path("vornel"));
    ASSERT_EQ(::mkfifo(top.path("vornel/fifo.journal").c_str(), 0600), 0);
    top.write("outside", "secret");
    ASSERT_EQ(::symlink(top.path("outside").c_str(), top.path("vornel/link.journal").c_str()), 0);
    ASSERT_EQ(::mkdir(top.path("vornel/dir.journal").c_str(), 0700), 0);
    top.write("vornel/plain.journal", "bytes");
    const std::string result = vornel::testing::inChild(
        [&] {
            std::string r;
            for (const char* name : {"fifo.journal", "link.journal", "dir.journal"})
                r += folder.read(name) ? std::string(name) + " read;" : "";
            const std::optional<sys::FolderFile> plain = folder.read("plain.journal");
            r += plain ? plain->bytes : "plain not read";
            return r;
        },
        10);
    EXPECT_EQ(result, "bytes");
}

TEST(JournalFiles, a_file_held_by_a_running_window_is_told_in_use)
{
    TempFolder top;
    sys::JournalFolder folder(top.path("vornel"));
    sys::FileDescriptor running = folder.createLocked("running.journal");
    top.write("vornel/ended.journal", "x");
    // Another process, as another window is.
    const std::string result = vornel::testing::inChild([&] {
        sys::JournalFolder other(top.path("vornel"));
        return std::string(other.read("running.journal")->inUse ? "running " : "ended ") +
               (other.read("ended.journal")->inUse ? "running" : "ended");
    });
    EXPECT_EQ(result, "running ended");
    running.close();
    EXPECT_THROW(folder.createLocked("running.journal"), std::system_error);
}

TEST(JournalFiles, set_aside_keeps_every_earlier_copy)
{
    TempFolder top;
    sys::JournalFolder folder(top.path("vornel"));
    top.write("vornel/s.journal", "first");
    EXPECT_EQ(folder.setAside("s.journal"), "s.journal.damaged-1");
    top.write("vornel/s.journal", "second");
    EXPECT_EQ(folder.setAside("s.journal"), "s.journal.damaged-2");
    EXPECT_EQ(folder.read("s.journal.damaged-1")->bytes, "first");
    EXPECT_EQ(folder.read("s.journal.damaged-2")->bytes, "second");
    EXPECT_FALSE(folder.read("s.journal"));
}

TEST(JournalFiles, replace_writes_a_whole_new_file)
{
    TempFolder top;
    sys::JournalFolder folder(top.path("vornel"));
    folder.replace("snap", "old");
    folder.replace("snap", "new bytes");
    EXPECT_EQ(folder.read("snap")->bytes, "new bytes");
    EXPECT_EQ(modeOf(top.path("vornel/snap")), 0600u);
    EXPECT_EQ(vornel::testing::entriesOf(top.path("vornel")), std::vector<std::string>{"snap"});
}

TEST(JournalFiles, a_closed_journal_is_cut_to_its_records)
{
    TempFolder top;
    sys::JournalFolder folder(top.path("vornel"));
    {
        journal::Writer writer([&] { return folder.medium(folder.createLocked("s.journal")); },
                               journal::header());
        writer.append("one");
        writer.append("two");
    }
    const std::string bytes = folder.read("s.journal")->bytes;
    const journal::Contents c = journal::readContents(bytes);
    EXPECT_EQ(std::vector<std::string>(c.records.begin(), c.records.end()),
              (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(c.end, bytes.size());
}

// Killed right after its k-th append, for many k: the file holds the first k records whole, so
// that a command that returned is in the journal whatever moment the kill comes.
TEST(JournalFiles, a_writer_killed_after_an_append_has_that_record)
{
    TempFolder top;
    sys::JournalFolder folder(top.path("vornel"));
    for (int k : {1, 2, 17, 300, 5000}) {
        const std::string name = "k" + std::to_string(k) + ".journal";
        ASSERT_TRUE(killedAfterAppends(folder, name, k, false));
        const std::string bytes = folder.read(name)->bytes;
        const journal::Contents c = journal::readContents(bytes);
        ASSERT_EQ(c.records.size(), static_cast<std::size_t>(k)) << "killed after " << k;
        EXPECT_EQ(c.records.back(), "record " + std::to_string(k - 1));
        EXPECT_FALSE(c.damaged);
    }
}

namespace {

std::vector<std::string> recordsOf(const std::string& bytes)
{
    const journal::Contents c = journal::readContents(bytes);
    return {c.records.begin(), c.records.end()};
}

// A writer of the session file "s.journal" in `folder` that makes nothing durable after its
// header unless asked.
std::unique_ptr<journal::Writer> unhurriedWriter(sys::JournalFolder& folder)
{
    journal::Writer::Options options;
    options.gather = std::chrono::hours(1);
    auto writer = std::make_unique<journal::Writer>(
        [&folder] { return folder.medium(folder.createLocked("s.journal"), "s.journal"); },
        journal::header(), options);
    EXPECT_TRUE(writer->waitDurable(std::chrono::seconds(10)));
    return writer;
}

std::vector<std::string> numbered(int n)
{
    std::vector<std::string> records;
    for (int i = 0; i < n; ++i)
        records.push_back("record " + std::to_string(i));
    return records;
}

// The staging files in the staging folder (the folders' records, "<device>-<inode>.folder",
// left out).
std::vector<std::string> stagingFiles(const vornel::testing::StagingRuntime& runtime)
{
    std::vector<std::string> staged;
    for (const std::string& name : vornel::testing::entriesOf(runtime.stagingFolder().string()))
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".stage") == 0)
            staged.push_back(name);
    return staged;
}

// The name of the staging file of the session file `name` of the journal folder `folder`.
std::string stagingName(const std::string& folder, const std::string& name)
{
    struct stat st{};
    ::stat(folder.c_str(), &st);
    return std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-" + name + ".stage";
}

// A medium that, once armed, makes durable only the first `part` of what the writer asks, then
// kills the process: a kill while the writer's thread copies the staged records into the file.
class KilledWhileCopying : public journal::Medium {
public:
    KilledWhileCopying(std::unique_ptr<journal::Medium> inner, const std::atomic<bool>& armed,
                       double part)
        : m_inner(std::move(inner)), m_armed(armed), m_part(part)
    {
    }
    char* map(std::size_t offset, std::size_t length) override
    {
        return m_inner->map(offset, length);
    }
    void sync(std::size_t from, std::size_t to) override
    {
        if (!m_armed.load()) {
            m_inner->sync(from, to);
            return;
        }
        m_inner->sync(from,
                      from + static_cast<std::size_t>(static_cast<double>(to - from) * m_part));
        ::kill(::getpid(), SIGKILL);
    }
    void finish(std::size_t length) override { m_inner->finish(length); }
    std::size_t chunkSize() const override { return m_inner->chunkSize(); }

private:
    std::unique_ptr<journal::Medium> m_inner;
    const std::atomic<bool>& m_armed;
    double m_part;
};

} // namespace

namespace {

// The tests of a staging folder of their own (skipped where /dev/shm is no tmpfs).
class JournalStaging : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!runtime.skip().empty())
            GTEST_SKIP() << runtime.skip();
    }
    const vornel::testing::StagingRuntime runtime;
};

// The session file "s.journal" of `folder`, its record "one" durable, its writer stopped as a
// killed one would (which leaves nothing staged once all is durable).
void oneDurableRecord(sys::JournalFolder& folder)
{
    journal::Writer writer(
        [&] { return folder.medium(folder.createLocked("s.journal"), "s.journal"); },
        journal::header());
    writer.append("one");
    ASSERT_TRUE(writer.waitDurable(std::chrono::seconds(10)));
    writer.abandon();
}

} // namespace

// Staged in memory, a writer killed right after its k-th append may have left the last records in
// its staging file only: the next listing of the folder brings them into the session file, whole
// and in order, and removes the staging file.
TEST_F(JournalStaging, a_killed_writers_staged_records_reach_its_file_at_the_next_listing)
{
    TempFolder top;
    sys::JournalFolder folder(top.path("vornel"));
    for (int k : {1, 2, 17, 300, 5000}) {
        const std::string name = "k" + std::to_string(k) + ".journal";
        ASSERT_TRUE(killedAfterAppends(folder, name, k, true));
        EXPECT_LT(recordsOf(folder.read(name)->bytes).size(), static_cast<std::size_t>(k))
            << "the records went to the disk's pages, not to the staging file";
        ASSERT_EQ(stagingFiles(runtime).size(), 1u);
        EXPECT_FALSE(folder.mergeStaged().has_value());
        EXPECT_EQ(recordsOf(folder.read(name)->bytes), numbered(k)) << "killed after " << k;
        EXPECT_TRUE(stagingFiles(runtime).empty());
    }
}

// Killed while its thread copies the staged records into the session file (after a part of them
// reached it, cutting a record anywhere), a writer loses none: the next listing takes the rest
// from the staging file.
TEST_F(JournalStaging, a_writer_killed_while_it_copies_into_the_file_loses_no_record)
{
    TempFolder top;
    sys::JournalFolder folder(top.path("vornel"));
    int n = 0;
    // 70000 records pass the first chunk of 1 MiB.
    for (const int k : {1, 40, 3000, 70000})
        for (const double part : {0.0, 0.001, 0.5, 0.999}) {
            const std::string name = "c" + std::to_string(n++) + ".journal";
            const pid_t pid = ::fork();
            if (pid == 0) {
                std::atomic<bool> armed{false};
                journal::Writer::Options options;
                options.gather = std::chrono::hours(1);
                options.wrap = [&](std::unique_ptr<journal::Medium> m) {
                    return std::make_unique<KilledWhileCopying>(std::move(m), armed, part);
                };
                journal::Writer writer(
                    [&] { return folder.medium(folder.createLocked(name), name); },
                    journal::header(), options);
                writer.waitDurable(std::chrono::seconds(10));
                for (int i = 0; i < k; ++i)
                    writer.append("record " + std::to_string(i));
                armed = true;
                writer.close();
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status)) << k << " records, " << part;
            EXPECT_FALSE(folder.mergeStaged().has_value());
            EXPECT_EQ(recordsOf(folder.read(name)->bytes), numbered(k))
                << "killed after " << part << " of " << k << " records reached the file";
            EXPECT_TRUE(stagingFiles(runtime).empty());
        }
}

// What a staging file holds past the session file's records is taken as far as it is whole
// records that go on from them: a record cut short by the kill, or damaged, ends it, as in a
// session file. The staging file goes either way, and the session file keeps all it held.
TEST_F(JournalStaging, a_staging_file_gives_its_whole_records_and_goes)
{
    const auto records = [](std::initializer_list<const char*> payloads) {
        std::string bytes;
        for (const char* p : payloads)
            journal::appendRecord(bytes, p);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string past; // what the staging file holds past the session file's records
        std::vector<std::string> expected;
    };
    std::string damaged = records({"two"});
    damaged[journal::kRecordHeaderSize] ^= 0x20;
    const std::string torn = records({"two"});
    const std::vector<Case> cases = {
        {"the room laid out", std::string(4096, '\0'), {"one"}},
        {"nothing", "", {"one"}},
        {"two records", records({"two", "three"}), {"one", "two", "three"}},
        {"a record cut short", torn.substr(0, torn.size() - 1), {"one"}},
        {"a damaged record", damaged, {"one"}},
        {"a record, then a damaged one",
         records({"two"}) + damaged + records({"four"}),
         {"one", "two"}},
        {"no record at all", std::string(64, 'x'), {"one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder top;
        sys::JournalFolder folder(top.path("vornel"));
        oneDurableRecord(folder);
        // A durable writer that stops leaves nothing staged.
        EXPECT_TRUE(stagingFiles(runtime).empty());
        const std::string before = folder.read("s.journal")->bytes;
        const std::size_t end = journal::readContents(before).end;
        // A staging file as a killed writer would leave it.
        const std::string stage = stagingName(top.path("vornel"), "s.journal");
        vornel::testing::writeBytes((runtime.stagingFolder() / stage).string(),
                                    before.substr(0, end) + c.past);
        EXPECT_FALSE(folder.mergeStaged().has_value());
        const std::string after = folder.read("s.journal")->bytes;
        EXPECT_EQ(recordsOf(after), c.expected);
        EXPECT_FALSE(journal::readContents(after).damaged);
        EXPECT_TRUE(stagingFiles(runtime).empty());
    }
}

// An entry at a staging file's name that is no regular file (a FIFO, a folder, a link to a file
// elsewhere) is passed over without waiting and without following it; the session file and what
// the link names are left as they were.
TEST_F(JournalStaging, an_odd_entry_at_a_staging_files_name_is_passed_over)
{
    TempFolder top;
    sys::JournalFolder folder(top.path("vornel"));
    oneDurableRecord(folder);
    const std::string before = folder.read("s.journal")->bytes;
    std::string elsewhere = before.substr(0, journal::readContents(before).end);
    journal::appendRecord(elsewhere, "not mine");
    vornel::testing::writeBytes(top.path("elsewhere"), elsewhere);
    const std::string stage =
        (runtime.stagingFolder() / stagingName(top.path("vornel"), "s.journal")).string();
    const std::vector<std::pair<const char*, std::function<void()>>> odd = {
        {"a FIFO", [&] { ::mkfifo(stage.c_str(), 0600); }},
        {"a folder", [&] { ::mkdir(stage.c_str(), 0700); }},
        {"a link", [&] { ASSERT_EQ(::symlink(top.path("elsewhere").c_str(), stage.c_str()), 0); }},
    };
    for (const auto& [what, make] : odd) {
        SCOPED_TRACE(what);
        make();
        const std::string result = vornel::testing::inChild(
            [&] {
                const std::optional<std::string> fault = folder.mergeStaged();
                return fault ? *fault : std::string("merged");
            },
            10);
        EXPECT_EQ(result, "merged");
        EXPECT_EQ(folder.read("s.journal")->bytes, before);
        EXPECT_EQ(vornel::testing::readBytes(top.path("elsewhere")), elsewhere);
        ::rmdir(stage.c_str());
        ::unlink(stage.c_str());
    }
}

// A staging file is of its session file alone: one whose session file is gone (Forget recent
// tapes, the retention) is removed, and so is one of a journal folder that is gone; one that a
// running writer holds, or of another folder that is still there, is left be (that folder's own
// listing takes it).
TEST_F(JournalStaging, staging_files_whose_file_or_folder_is_gone_are_removed_and_no_others)
{
    TempFolder top;
    sys::JournalFolder mine(top.path("mine"));
    sys::JournalFolder other(top.path("other"));
    auto gone = std::make_unique<sys::JournalFolder>(top.path("gone"));
    sys::JournalFolder running(top.path("running"));
    ASSERT_TRUE(killedAfterAppends(mine, "removed.journal", 3, true));
    ASSERT_TRUE(killedAfterAppends(mine, "kept.journal", 3, true));
    ASSERT_TRUE(killedAfterAppends(other, "o.journal", 3, true));
    ASSERT_TRUE(killedAfterAppends(*gone, "g.journal", 3, true));
    const std::unique_ptr<journal::Writer> writer = unhurriedWriter(running);
    writer->append("held");
    ASSERT_EQ(stagingFiles(runtime).size(), 5u);
    mine.remove("removed.journal");
    gone.reset();
    std::filesystem::remove_all(top.path("gone"));
    // The running writer's folder goes too: its staging file is still the writer's.
    std::filesystem::remove_all(top.path("running"));

    const std::string runningStage = stagingFiles(runtime).empty() ? "" : [&] {
        for (const std::string& name : stagingFiles(runtime))
            if (name.find("-s.journal.stage") != std::string::npos)
                return name;
        return std::string();
    }();
    ASSERT_FALSE(runningStage.empty());
    const auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };

    EXPECT_FALSE(mine.mergeStaged().has_value());
    EXPECT_EQ(sorted(stagingFiles(runtime)),
              sorted({stagingName(top.path("other"), "o.journal"), runningStage}));
    EXPECT_EQ(recordsOf(mine.read("kept.journal")->bytes), numbered(3));
    EXPECT_LT(recordsOf(other.read("o.journal")->bytes).size(), 3u);
    EXPECT_FALSE(other.mergeStaged().has_value());
    EXPECT_EQ(recordsOf(other.read("o.journal")->bytes), numbered(3));
    EXPECT_EQ(stagingFiles(runtime), std::vector<std::string>{runningStage});
    writer->abandon();
    // Stopped with a record that never became durable, and its folder gone: nothing takes it.
    EXPECT_FALSE(mine.mergeStaged().has_value());
    EXPECT_TRUE(stagingFiles(runtime).empty());
}

// A close makes every record durable in the session file, cut to its records, and removes the
// staging file.
TEST_F(JournalStaging, a_closed_staged_journal_is_whole_on_the_disk_and_leaves_no_staging_file)
{
    TempFolder top;
    sys::JournalFolder folder(top.path("vornel"));
    {
        const std::unique_ptr<journal::Writer> writer = unhurriedWriter(folder);
        for (int i = 0; i < 3000; ++i)
            writer->append("record " + std::to_string(i));
        EXPECT_EQ(stagingFiles(runtime).size(), 1u);
        writer->close();
        EXPECT_FALSE(writer->takeError().has_value());
    }
    const std::string bytes = folder.read("s.journal")->bytes;
    EXPECT_EQ(recordsOf(bytes), numbered(3000));
    EXPECT_EQ(journal::readContents(bytes).end, bytes.size());
    EXPECT_TRUE(stagingFiles(runtime).empty());
}

// A staging folder that others may enter is not used: the records go to the session file's own
// pages, as without one, and no staging file is made.
TEST_F(JournalStaging, a_staging_folder_open_to_others_is_not_used)
{
    std::filesystem::create_directories(runtime.stagingFolder());
    ::chmod(runtime.stagingFolder().c_str(), 0755);
    TempFolder top;
    sys::JournalFolder folder(top.path("vornel"));
    const std::unique_ptr<journal::Writer> writer = unhurriedWriter(folder);
    writer->append("one");
    EXPECT_EQ(recordsOf(folder.read("s.journal")->bytes), std::vector<std::string>{"one"});
    EXPECT_TRUE(vornel::testing::entriesOf(runtime.stagingFolder().string()).empty());
    writer->close();
}
