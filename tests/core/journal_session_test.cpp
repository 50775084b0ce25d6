// Sessions in a journal folder on the disk: a window's session ends with its whole state and the
// next window reopens it; a session killed after its records reached the disk reopens as it stood
// after its last command; a running window's session is never offered; files that are no journal
// are set aside and a later program's left alone; the sessions kept are the 20 last, none that
// left nothing; a journal that grows far past its tape is compacted into a file of its own.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "staging_runtime.h"
#endif

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/form.h"
#include "core/journal/record_format.h"
#include "core/journal/session.h"
#include "core/sys/posix_compat.h"
#include "core/tapefile.h"
#include "session.h"
#include "stalled_folder.h"
#include "test_files.h"

namespace {

using namespace vornel;
namespace fs = std::filesystem;

class JournalSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("vornel-journal-session-" + std::to_string(sys::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A window: a core session with its journal.
    struct Window {
        explicit Window(const std::string& folder) : journal(folder) { form.setJournal(&journal); }
        void run(const std::string& line) { form.run(line, ++lines); }
        void close()
        {
            form.endJournal();
            journal.close();
        }
        std::vector<std::string> tape() const
        {
            std::vector<std::string> l;
            const Tape& t = form.form().tape();
            for (std::size_t i = 0; i < t.count(); ++i)
                l.emplace_back(t.line(static_cast<long>(i)));
            return l;
        }
        std::ostringstream out;
        journal::Session journal;
        replay::Session form{out};
        int lines = 0;
    };

    // The ended sessions as the session's thread reads them afresh.
    static std::vector<journal::EndedSession> freshList(journal::Session& s, std::size_t most = 20)
    {
        s.endedSessions();
        EXPECT_TRUE(s.waitIdle(std::chrono::seconds(5)));
        return s.endedSessions(most);
    }

    std::vector<std::string> files() const { return vornel::testing::entriesOf(m_dir.string()); }
    std::uintmax_t folderBytes() const
    {
        std::uintmax_t bytes = 0;
        for (const auto& e : fs::directory_iterator(m_dir))
            bytes += fs::file_size(e.path());
        return bytes;
    }
    std::string folder() const { return m_dir.string(); }

    fs::path m_dir;
};

TEST_F(JournalSession, a_closed_session_is_reopened_with_its_whole_state)
{
    std::vector<std::string> lines;
    journal::BesideLines beside;
    {
        Window w(folder());
        w.run("keys 12.5+7*");
        w.run("key Enter");
        w.run("keys 3.2");
        w.run("caret 1 2");
        lines = w.tape();
        beside = w.form.form().besideLines();
        w.close();
    }
    Window next(folder());
    const std::vector<journal::EndedSession> ended = freshList(next.journal);
    ASSERT_EQ(ended.size(), 1U);
    EXPECT_EQ(ended[0].lineCount, lines.size());
    EXPECT_EQ(ended[0].lastResult, lines.back());
    next.run("menu ReopenLast1");
    EXPECT_EQ(next.tape(), lines);
    EXPECT_TRUE(next.form.form().besideLines().sameAs(beside));
    EXPECT_EQ(next.form.entryText(), "3.2");
    next.run("menu Undo1");
    EXPECT_TRUE(next.tape().empty()) << "Reopen is one undo step";
}

TEST_F(JournalSession, a_killed_session_reopens_as_it_stood_after_its_last_command)
{
    std::vector<std::string> lines;
    {
        Window w(folder());
        w.run("keys 4+5+");
        lines = w.tape();
        w.run("keys 77"); // typed, no command after it
        w.journal.crash();
        // The window's close that never comes: nothing more reaches the file.
        const auto before = files();
        w.close();
        EXPECT_EQ(files(), before);
    }
    Window next(folder());
    next.run("menu ReopenLast1");
    EXPECT_EQ(next.tape(), lines);
    EXPECT_EQ(next.form.entryText(), "");
}

#ifndef _WIN32
// Killed with its last commands in its staging file only (none made durable after its start),
// a window's session reopens whole in the next window; Forget recent tapes then leaves in the
// staging folder the running window's own staging file alone.
TEST_F(JournalSession,
       a_session_killed_with_its_commands_staged_reopens_whole_and_forget_leaves_none)
{
    const vornel::testing::StagingRuntime runtime;
    if (!runtime.skip().empty())
        GTEST_SKIP() << runtime.skip();
    // The staging files of the folder's sessions (a script's session stages its own journal,
    // in a folder of its own, beside them).
    const auto staged = [&] {
        struct stat st{};
        ::stat(folder().c_str(), &st);
        const std::string prefix =
            std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-";
        std::vector<std::string> names;
        for (const std::string& name : vornel::testing::entriesOf(runtime.stagingFolder().string()))
            if (name.rfind(prefix, 0) == 0 && name.size() > 6 &&
                name.compare(name.size() - 6, 6, ".stage") == 0)
                names.push_back(name);
        return names;
    };
    const pid_t pid = ::fork();
    if (pid == 0) {
        journal::Writer::Options options;
        options.gather = std::chrono::hours(1);
        journal::Session journal(folder(), options);
        std::ostringstream out;
        replay::Session form{out};
        // Its start durable; nothing after it.
        if (!journal.waitDurable(std::chrono::seconds(10)))
            ::_exit(1);
        form.setJournal(&journal);
        form.run("keys 4+5+6+", 1);
        form.run("menu Undo1", 2);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(staged().size(), 1U) << ::testing::PrintToString(staged());

    Window next(folder());
    next.run("menu ReopenLast1");
    std::vector<std::string> reopened = next.tape();
    for (std::string& line : reopened)
        line.erase(0, line.find_first_not_of(' '));
    EXPECT_EQ(reopened, (std::vector<std::string>{"4.00 +", "5.00 +"}));
    ASSERT_TRUE(next.journal.waitDurable(std::chrono::seconds(5)));
    next.journal.forgetEnded();
    ASSERT_TRUE(next.journal.waitIdle(std::chrono::seconds(5)));
    EXPECT_EQ(files(), std::vector<std::string>{next.journal.fileName()});
    const std::vector<std::string> left = staged();
    ASSERT_EQ(left.size(), 1U);
    EXPECT_NE(left[0].find(next.journal.fileName()), std::string::npos) << left[0];
}
#endif

TEST_F(JournalSession, a_running_window_is_never_offered_and_a_third_reopens_the_right_one)
{
    Window first(folder());
    first.run("keys 1+");
    Window second(folder());
    second.run("keys 2+");
    ASSERT_TRUE(first.journal.waitDurable(std::chrono::seconds(5)));
    EXPECT_TRUE(freshList(second.journal).empty());
    second.close();
    const std::vector<std::string> secondTape = second.tape();
    Window third(folder());
    ASSERT_EQ(freshList(third.journal).size(), 1U) << "the first still runs";
    third.run("menu ReopenLast1");
    EXPECT_EQ(third.tape(), secondTape);
    first.run("keys 9+");
    EXPECT_EQ(first.tape().size(), 2U) << "each window keeps its own";
}

TEST_F(JournalSession, a_window_just_started_leaves_nothing_and_its_file_goes)
{
    {
        Window w(folder());
        w.close();
    }
    Window next(folder());
    EXPECT_TRUE(freshList(next.journal).empty());
    next.run("menu ReopenLast1");
    EXPECT_TRUE(next.tape().empty());
    ASSERT_TRUE(next.journal.waitDurable(std::chrono::seconds(5)));
    EXPECT_EQ(files().size(), 1U) << "only the running window's file";
}

// A listing reads again only the files that changed since the last: one rewritten in place, to
// the same size, gives what it holds now, in the list and to Reopen.
TEST_F(JournalSession, a_session_file_changed_since_the_last_listing_is_read_again)
{
    const auto ended = [](const std::string& folder, const std::string& keys) {
        Window w(folder);
        w.run("keys " + keys);
        w.run("key Enter");
        std::vector<std::string> lines = w.tape();
        w.close();
        return lines;
    };
    const std::vector<std::string> lines = ended(folder(), "1+2*");
    const std::string other = folder() + "-other";
    fs::remove_all(other);
    const std::vector<std::string> otherLines = ended(other, "3+4*");
    const std::string file = files().at(0);
    const std::string otherFile = vornel::testing::entriesOf(other).at(0);
    ASSERT_EQ(fs::file_size(m_dir / file), fs::file_size(fs::path(other) / otherFile));

    Window next(folder());
    const std::vector<journal::EndedSession> before = freshList(next.journal);
    ASSERT_EQ(before.size(), 1U);
    ASSERT_NE(lines.back(), otherLines.back());
    EXPECT_EQ(before[0].lastResult, lines.back());
    {
        std::ifstream in(fs::path(other) / otherFile, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::fstream out(m_dir / file, std::ios::binary | std::ios::in | std::ios::out);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::remove_all(other);
    const std::vector<journal::EndedSession> after = freshList(next.journal);
    ASSERT_EQ(after.size(), 1U);
    EXPECT_EQ(after[0].lastResult, otherLines.back());
    next.run("menu ReopenLast1");
    EXPECT_EQ(next.tape(), otherLines);
}

// Reopen gives the same whether the session's thread still holds what its listing read (before
// the window's first command) or reads the file again (after it), for a session closed and one
// killed.
TEST_F(JournalSession, reopen_gives_the_same_before_and_after_the_windows_first_command)
{
    for (const bool killed : {false, true}) {
        fs::remove_all(m_dir);
        std::vector<std::string> lines;
        {
            Window w(folder());
            w.run("keys 4+5+");
            w.run("key Enter");
            w.run("keys 6+");
            lines = w.tape();
            if (killed)
                w.journal.crash();
            else
                w.close();
        }
        Window fresh(folder());
        ASSERT_EQ(freshList(fresh.journal).size(), 1U) << killed;
        fresh.run("menu ReopenLast1");
        EXPECT_EQ(fresh.tape(), lines) << killed;
        fresh.close();

        Window later(folder());
        ASSERT_EQ(freshList(later.journal).size(), 2U) << killed;
        later.run("keys 1+");
        later.run("menu ReopenLast1");
        EXPECT_EQ(later.tape(), lines) << killed;
    }
}

TEST_F(JournalSession, no_journal_is_set_aside_and_a_later_program_is_left_alone)
{
    {
        Window w(folder());
        w.run("keys 3+");
        w.close();
    }
    const std::string newer = "session-1-1-1.1.journal";
    const std::string other = "session-2-1-1.1.journal";
    {
        std::string bytes = journal::header();
        bytes[8] = 9; // version 9
        std::ofstream(m_dir / newer, std::ios::binary) << bytes;
        std::ofstream(m_dir / other, std::ios::binary) << "not a journal at all";
    }
    fs::permissions(m_dir / newer, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(m_dir / other, fs::perms::owner_read | fs::perms::owner_write);
    Window next(folder());
    EXPECT_EQ(freshList(next.journal).size(), 1U);
    const std::vector<std::string> names = files();
    EXPECT_TRUE(fs::exists(m_dir / newer));
    EXPECT_FALSE(fs::exists(m_dir / other));
    EXPECT_EQ(
        std::count_if(names.begin(), names.end(),
                      [&](const std::string& n) { return n.rfind(other + ".damaged", 0) == 0; }),
        1);
}

TEST_F(JournalSession, the_twenty_last_sessions_are_kept)
{
    for (int n = 0; n < 23; ++n) {
        Window w(folder());
        w.run("keys " + std::to_string(n + 1) + "+");
        w.close();
    }
    Window next(folder());
    const std::vector<journal::EndedSession> ended = freshList(next.journal, 100);
    ASSERT_EQ(ended.size(), 20U);
    EXPECT_EQ(ended[0].lineCount, 1U);
    next.run("menu ReopenLast1");
    ASSERT_EQ(next.tape().size(), 1U);
    EXPECT_NE(next.tape()[0].find("23.00 +"), std::string::npos);
    next.journal.forgetEnded();
    EXPECT_TRUE(freshList(next.journal).empty());
}

TEST_F(JournalSession, a_journal_far_past_its_tape_is_compacted_into_a_file_of_its_own)
{
    std::vector<std::string> lines;
    {
        Window w(folder());
        // Amounts keyed and cleared again and again: the journal grows, the tape does not.
        for (int n = 0; n < 12000; ++n) {
            w.run("keys 1234567.25+");
            w.run("menu Undo1");
        }
        w.run("keys 5+");
        lines = w.tape();
        w.close();
        EXPECT_EQ(w.journal.fileName().find(".1.journal"), std::string::npos)
            << "a later generation";
    }
    ASSERT_EQ(files().size(), 1U);
    EXPECT_LT(fs::file_size(m_dir / files()[0]), std::size_t{2} << 20);
    Window next(folder());
    next.run("menu ReopenLast1");
    EXPECT_EQ(next.tape(), lines);
}

template <class Condition> bool within(std::chrono::seconds limit, Condition condition)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A folder that stops answering holds up no command, no list and no close: the window gets the
// list as last read, Reopen gives up after its wait, the close returns within its bound; once
// the folder answers, the writer left to finish writes the session whole, and it reopens.
TEST_F(JournalSession, a_stalled_folder_holds_up_no_command_and_no_close)
{
    std::vector<std::string> lines;
    {
        vornel::testing::StalledFolder stalled;
        auto window = std::make_unique<Window>(folder());
        Window& w = *window;
        ASSERT_TRUE(stalled.reached(std::chrono::seconds(5)));
        auto start = std::chrono::steady_clock::now();
        for (int n = 1; n <= 200; ++n)
            w.run("keys " + std::to_string(n) + "+");
        EXPECT_TRUE(w.journal.endedSessions().empty()) << "none read yet";
        EXPECT_LT(secondsSince(start), 2.0) << "the commands did not wait for the folder";
        start = std::chrono::steady_clock::now();
        w.run("menu ReopenLast1");
        EXPECT_LT(secondsSince(start),
                  std::chrono::duration<double>(journal::Session::kReopenWait).count() + 1);
        EXPECT_EQ(w.tape().size(), 200U) << "nothing reopened, nothing lost";
        w.run("keys 7.5");
        lines = w.tape();
        // The close, then the session's end within the close's time.
        const double closeWait =
            std::chrono::duration<double>(journal::Session::kCloseWait).count();
        start = std::chrono::steady_clock::now();
        w.close();
        EXPECT_LT(secondsSince(start), closeWait + 1);
        // The script runner keeps a journal of its own in a private folder, stalled as well:
        // it ends in the same time.
        start = std::chrono::steady_clock::now();
        window.reset();
        EXPECT_LT(secondsSince(start), closeWait + 1);
        EXPECT_FALSE(fs::exists(m_dir)) << "nothing reached the folder";
    }
    // The writer's thread goes on once the folder answers: the session is written whole, cut
    // to its records and let go.
    Window next(folder());
    ASSERT_TRUE(
        within(std::chrono::seconds(10), [&] { return freshList(next.journal).size() == 1; }));
    next.run("menu ReopenLast1");
    EXPECT_EQ(next.tape(), lines);
    EXPECT_EQ(next.form.entryText(), "7.5");
}

// A folder that cannot be used at start is tried again: the records wait in memory meanwhile
// (within the compaction's bounds: keyed and taken back 12,000 times they are compacted in
// memory), the error box is told once, and once the folder can be made every record reaches its
// file.
TEST_F(JournalSession, a_folder_unusable_at_start_is_journaled_once_it_can_be)
{
    fs::create_directories(m_dir);
    std::ofstream(m_dir / "state") << "a file where the folder's parent should be";
    const fs::path dir = m_dir / "state" / "vornel";
    std::vector<std::string> lines;
    {
        Window w(dir.string());
        for (int n = 0; n < 12000; ++n) {
            w.run("keys 1234567.25+");
            w.run("menu Undo1");
        }
        w.run("keys 5+6+");
        EXPECT_FALSE(w.journal.waitDurable(std::chrono::milliseconds(200)));
        const std::optional<std::string> told = w.journal.takeError();
        ASSERT_TRUE(told.has_value());
        EXPECT_EQ(told->rfind("The journal could not be written: ", 0), 0U) << *told;
        fs::remove(m_dir / "state");
        ASSERT_TRUE(w.journal.waitDurable(journal::Session::kRetryAfter + std::chrono::seconds(5)));
        w.run("keys 7=");
        lines = w.tape();
        w.close();
        EXPECT_FALSE(w.journal.takeError().has_value()) << "once a session";
    }
    ASSERT_EQ(vornel::testing::entriesOf(dir.string()).size(), 1U);
    EXPECT_LT(fs::file_size(dir / vornel::testing::entriesOf(dir.string())[0]),
              std::size_t{1} << 20);
    Window next(dir.string());
    next.run("menu ReopenLast1");
    EXPECT_EQ(next.tape(), lines);
}

// Commands that come faster than the writer makes them durable, as a script or a fast typist
// gives them, still let the journal compact each time it passes twice its tape: the file before
// a compaction goes once the new file's start is durable, not once every record is (which never
// was while commands kept coming: every record went to both files, and the journal grew
// without end). The session reopens the same, closed or killed.
TEST_F(JournalSession, commands_faster_than_the_syncs_still_let_the_journal_compact)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "closed");
        fs::remove_all(m_dir);
        std::vector<std::string> lines;
        journal::BesideLines beside;
        std::string file;
        {
            Window w(folder());
            for (int n = 0; n < 60000; ++n)
                w.run("keys " + std::to_string(1000000 + n) + ".25+");
            w.run("keys 17");
            lines = w.tape();
            ASSERT_EQ(lines.size(), 60000U);
            beside = w.form.form().besideLines();
            file = w.journal.fileName();
            if (killed)
                w.journal.crash();
            else
                w.close();
        }
        // Sixty thousand steps of about fifty bytes pass the tape's snapshot twice over many
        // times: a compaction each time, the last one not long before the end.
        const std::size_t generation =
            std::stoul(file.substr(file.rfind('.', file.size() - 9) + 1));
        EXPECT_GE(generation, 4U) << file;
        Window next(folder());
        freshList(next.journal);
        for (const std::string& name : files()) {
            if (name == next.journal.fileName())
                continue;
            const std::string bytes = vornel::testing::readBytes((m_dir / name).string());
            EXPECT_LT(journal::readContents(bytes).records.size(), 30000U) << name;
        }
        next.run("menu ReopenLast1");
        EXPECT_EQ(next.tape(), lines);
        // A kill loses what was typed since the last command, as it must.
        if (!killed)
            EXPECT_TRUE(next.form.form().besideLines().sameAs(beside));
        next.journal.crash();
    }
}

// A session's files stay within three times the tape file a save of the same tape writes, once
// the tape is past the compaction's floor of 1 MB, once the next window has listed the sessions:
// after a close, and after a kill (the listing cuts the room laid out ahead of the records).
TEST_F(JournalSession, a_sessions_files_stay_within_three_times_its_tape_file)
{
    const fs::path tap = m_dir.string() + ".tap";
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "closed");
        fs::remove_all(m_dir);
        std::uintmax_t tapBytes = 0;
        {
            Window w(folder());
            for (int n = 0; n < 45000; ++n)
                w.run("keys " + std::to_string(1000000 + n) + ".25+");
            writeTapeFile(tap.string(), w.form.form().tape());
            tapBytes = fs::file_size(tap);
            ASSERT_GT(tapBytes, journal::Session::kCompactFloor);
            if (killed)
                w.journal.crash();
            else
                w.close();
        }
        // The next window's listing removes a compaction's older file that a close under load
        // could not wait for, and cuts a killed session to its records.
        {
            Window next(folder());
            freshList(next.journal);
            next.journal.crash();
            fs::remove(m_dir / next.journal.fileName());
        }
        // Cut to its records: none of the room laid out ahead of them is left.
        for (const std::string& name : files()) {
            const std::string bytes = vornel::testing::readBytes((m_dir / name).string());
            EXPECT_EQ(journal::readContents(bytes).end, bytes.size()) << name;
        }
        EXPECT_LE(folderBytes(), 3 * tapBytes) << "tape file " << tapBytes;
    }
    fs::remove(tap);
}

} // namespace

// The folders and files of a POSIX system.
#ifndef _WIN32
namespace {

// A folder that is no folder the journal can use: the window calculates on, and the error box
// is told once, in a sentence.
struct UnusableFolder {
    const char* name;
    void (*make)(const fs::path& dir);
};

const UnusableFolder kUnusableFolders[] = {
    {"a_symbolic_link",
     [](const fs::path& dir) {
         fs::create_directories(dir.string() + "-target");
         fs::create_directory_symlink(dir.string() + "-target", dir);
     }},
    {"a_regular_file", [](const fs::path& dir) { std::ofstream(dir) << "x"; }},
    {"under_a_regular_file",
     [](const fs::path& dir) {
         fs::create_directories(dir.parent_path().parent_path());
         std::ofstream(dir.parent_path()) << "x";
     }},
};

} // namespace

TEST_F(JournalSession, an_unusable_folder_is_told_once_and_the_window_calculates_on)
{
    for (const UnusableFolder& c : kUnusableFolders) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::remove_all(m_dir.string() + "-target");
        fs::path dir = m_dir;
        if (std::string(c.name) == "under_a_regular_file")
            dir = m_dir / "file" / "journal";
        c.make(dir);
        Window w(dir.string());
        w.run("keys 5+6+");
        EXPECT_EQ(w.tape().size(), 2U);
        EXPECT_FALSE(w.journal.waitDurable(std::chrono::milliseconds(500)));
        const std::optional<std::string> told = w.journal.takeError();
        ASSERT_TRUE(told.has_value());
        EXPECT_EQ(told->rfind("The journal could not be written: ", 0), 0U) << *told;
        EXPECT_EQ(told->back(), '.');
        w.run("keys 7+");
        EXPECT_FALSE(w.journal.takeError().has_value()) << "once a session";
        w.run("menu ReopenLast1");
        EXPECT_EQ(w.tape().size(), 3U) << "nothing to reopen, nothing lost";
        w.close();
    }
    fs::remove_all(m_dir.string() + "-target");
}

// What else lies in the folder: a FIFO, a folder and a link at a journal's name are passed over
// (the FIFO never waited for), a journal cut inside its last record or damaged inside one
// reopens as it stood after the last whole record before the damage.
TEST_F(JournalSession, odd_files_are_passed_over_and_a_damaged_journal_keeps_what_stands_before)
{
    std::vector<std::string> afterFirst;
    std::string name;
    {
        Window w(folder());
        w.run("keys 1+");
        afterFirst = w.tape();
        w.run("keys 2+");
        w.run("keys 3+");
        w.close();
        name = w.journal.fileName();
    }
    ASSERT_EQ(::mkfifo((m_dir / "session-9-1-1.1.journal").c_str(), 0600), 0);
    fs::create_directory(m_dir / "session-9-1-2.1.journal");
    fs::create_symlink(m_dir / name, m_dir / "session-9-1-3.1.journal");
    const std::string bytes = vornel::testing::readBytes((m_dir / name).string());
    const journal::Contents contents = journal::readContents(bytes);
    ASSERT_GE(contents.records.size(), 4U); // the start, three amounts, the end
    // The second amount's record: everything from it on is lost to the damage.
    const std::size_t second = static_cast<std::size_t>(contents.records[2].data() - bytes.data()) -
                               journal::kRecordHeaderSize;
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "damaged");
        std::string changed = bytes.substr(0, contents.end);
        if (cut)
            changed.resize(second + 5);
        else
            changed[second + journal::kRecordHeaderSize + 3] ^= 0x20;
        vornel::testing::writeBytes((m_dir / name).string(), changed);
        Window next(folder());
        next.run("menu ReopenLast1");
        EXPECT_EQ(next.tape(), afterFirst);
        next.journal.crash();
        for (const auto& e : fs::directory_iterator(m_dir))
            if (e.path().filename() != name &&
                e.path().filename().string().rfind("session-9", 0) != 0)
                fs::remove(e.path());
    }
    EXPECT_TRUE(fs::is_fifo(m_dir / "session-9-1-1.1.journal"));
}

// A full disk, as a file system of 64 KB mounted for the test (where the test may mount one):
// the window calculates on, the error box is told the system's reason once, and nothing the
// window holds is lost.
TEST_F(JournalSession, a_full_disk_is_told_once_and_the_window_calculates_on)
{
    fs::create_directories(m_dir);
    const std::string options = "size=64k,mode=0700";
    if (::mount("tmpfs", m_dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
        GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    {
        Window w((m_dir / "vornel").string());
        for (int n = 0; n < 50; ++n)
            w.run("keys " + std::to_string(n) + "+");
        EXPECT_FALSE(w.journal.waitDurable(std::chrono::seconds(2)));
        const std::optional<std::string> told = w.journal.takeError();
        ASSERT_TRUE(told.has_value());
        EXPECT_EQ(*told, "The journal could not be written: No space left on device.");
        w.run("keys 1+");
        EXPECT_EQ(w.tape().size(), 51U);
        EXPECT_FALSE(w.journal.takeError().has_value());
        w.journal.crash(std::chrono::milliseconds(0));
    }
    ::umount(m_dir.c_str());
}

#endif // _WIN32
