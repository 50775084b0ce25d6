// The journal against SIGKILL on a real disk: vornel-replay --window runs the real window with the
// real journal through a random script and is killed at a random moment; a new window then
// reopens the last tape, and its dump must be that of the same script run (on the core, without
// a kill) up to the last command that returned and then ended by `crash` (the session as it stood
// after its last journaled command), or up to the command after it, which may have been journaled
// before its return was printed.
//
// Each unit of the script (a command with the answers it takes) is followed by `say @N`, and the
// killed run's output is line-buffered (stdbuf -oL), so the last "@N" it printed names the last
// unit that returned. Between the random actions come large pastes and their undoing, so that the
// journal passes its compaction floor (1 MB) many times a script and some kills fall while two
// generations of the session's file stand in the folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "run_program.h"
#include "script_maker.h"
#include "session.h"
#include "staging_runtime.h"
#include "test_files.h"

namespace fs = std::filesystem;
using vornel::testing::ScriptAction;

namespace {

constexpr long kTmpfsMagic = 0x01021994;

// A script in units: each unit is the lines of one command with the answers before it.
struct Script {
    std::vector<std::vector<std::string>> units;

    std::string upTo(std::size_t last, bool markers) const
    {
        std::string text;
        for (std::size_t u = 0; u <= last && u < units.size(); ++u) {
            for (const std::string& line : units[u])
                text += line + "\n";
            if (markers)
                text += "say @" + std::to_string(u) + "\n";
        }
        return text;
    }
};

// By the line's first word: an answer may have no argument at all ("editform" alone, a showing
// of the dialog that is cancelled).
bool isAnswer(const std::string& line)
{
    const std::string word = line.substr(0, line.find(' '));
    for (const char* answer :
         {"savefile", "openfile", "filecancel", "printok", "printcancel", "editform", "clipboard"})
        if (word == answer)
            return true;
    return false;
}

// The random script of one seed, made by the tests' script maker while the core plays it, with
// a large paste among its actions, undone at once so that the tape stays small while its journal
// grows.
Script makeScript(unsigned long seed, int actions, const fs::path& folder)
{
    const fs::path home = fs::current_path();
    fs::create_directories(folder);
    fs::current_path(folder);
    std::ostringstream sink;
    std::optional<vornel::replay::Session> session;
    session.emplace(sink, (folder / "journal").string());
    std::vector<std::string> lines;
    int lineNumber = 0;
    auto play = [&](const std::string& line) {
        lines.push_back(line);
        try {
            session->run(line, ++lineNumber);
        } catch (const vornel::replay::ScriptError&) {
            return false;
        }
        return true;
    };
    vornel::testing::SeededChoices choices(seed);
    vornel::testing::ScriptMaker maker(choices, *session, play,
                                       {{{ScriptAction::Typing, 28},
                                         {ScriptAction::Key, 6},
                                         {ScriptAction::Click, 14},
                                         {ScriptAction::Menu, 4},
                                         {ScriptAction::Precision, 4},
                                         {ScriptAction::Columns, 2},
                                         {ScriptAction::Select, 8},
                                         {ScriptAction::Caret, 3},
                                         {ScriptAction::EditCommand, 9},
                                         {ScriptAction::Search, 3},
                                         {ScriptAction::Save, 3},
                                         {ScriptAction::Load, 3},
                                         {ScriptAction::Print, 3},
                                         {ScriptAction::Dump, 1},
                                         {ScriptAction::Clipboard, 4},
                                         {ScriptAction::Restart, 2}},
                                        {"s1", "s1.tap", "s2.tap"},
                                        {"s1.tap", "s2.tap", "missing.tap"},
                                        {}});
    maker.emit("port lpt1 p1.out");
    maker.emit("printer printed.txt");
    for (int i = 0; i < actions && !maker.stopped(); ++i) {
        if (choices.chance(25)) {
            // About 300 KB of amounts: a record of that size, which a few times over passes the
            // compaction floor while the undone tape stays small.
            std::string clip = "clipboard ";
            const int n = 25000 + choices.below(15000);
            for (int k = 0; k < n; ++k)
                clip += std::to_string(choices.below(100000)) + "." +
                        std::to_string(10 + choices.below(90)) + "\\n";
            maker.emit(clip);
            maker.emit("menu PasteAmounts1");
            maker.emit("menu Undo1");
        }
        maker.action();
    }
    session.reset();
    fs::current_path(home);
    fs::remove_all(folder);

    Script script;
    std::vector<std::string> unit;
    for (const std::string& line : lines) {
        // Each key that `keys` types is a command of its own: a kill may fall between them.
        if (line.rfind("keys ", 0) == 0) {
            for (const char c : line.substr(5))
                script.units.push_back({"key #" + std::to_string(static_cast<unsigned char>(c))});
            continue;
        }
        unit.push_back(line);
        if (!isAnswer(line)) {
            script.units.push_back(unit);
            unit.clear();
        }
    }
    // The last line the core refused, if any, is left out with what it answered.
    if (!script.units.empty() && maker.stopped())
        script.units.pop_back();
    return script;
}

// The last dump block of an output; empty when it has none.
std::string lastDump(const std::string& out)
{
    std::size_t from = out.rfind("\ntape ");
    if (from != std::string::npos)
        ++from;
    else if (out.rfind("tape ", 0) == 0)
        from = 0;
    else
        return "";
    const std::size_t end = out.find("\nend\n", from);
    return end == std::string::npos ? "" : out.substr(from, end + 5 - from);
}

// The last "@N" marker that was printed whole; -1 for none.
long lastMarker(const std::string& out)
{
    long last = -1;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (!in.eof() && line.size() > 1 && line[0] == '@')
            last = std::stol(line.substr(1));
    return last;
}

// Whether some session has two generations' files in the folder: a compaction under way.
bool twoGenerations(const fs::path& journal)
{
    std::map<std::string, int> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(journal, ec)) {
        const std::string name = entry.path().filename().string();
        const std::size_t dot = name.find('.');
        if (name.rfind("session-", 0) == 0 && dot != std::string::npos)
            ++files[name.substr(0, dot)];
    }
    for (const auto& [base, count] : files)
        if (count > 1)
            return true;
    return false;
}

// After a SIGKILL the system lets go of the killed program's lock on its session file a little
// after the program is reaped (its memory, which maps the file, is freed later); until then a
// new window takes the session for a running one and rightly leaves it alone. Waits for that,
// up to 10 s; whether the locks went, and whether any was still held at first.
bool locksGone(const fs::path& journal, bool& wasHeld)
{
    wasHeld = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
        bool held = false;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(journal, ec)) {
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
                held = true;
            ::close(fd);
        }
        if (!held)
            return true;
        wasHeld = true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct KillCounts {
    int kills = 0;
    int duringCompaction = 0;
    int inFlightKept = 0;
    int exitedFirst = 0;
    int lockStillHeld = 0;
};

class JournalKill {
public:
    JournalKill(fs::path work) : m_work(std::move(work)) {}

    // Runs `kills` killed runs of the script of `seed`; false with the reason on a difference.
    void run(unsigned long seed, int actions, int kills, KillCounts& counts)
    {
        // The killed runs stage their records in memory of their own, which the reopening run
        // (the same environment) brings into the files; without tmpfs they go straight to the
        // files' pages.
        const vornel::testing::StagingRuntime runtime;
        const fs::path dir = m_work / ("seed-" + std::to_string(seed));
        fs::remove_all(dir);
        fs::create_directories(dir);
        m_script = makeScript(seed, actions, dir / "make");
        m_references.clear();
        m_dir = dir;
        ASSERT_GT(m_script.units.size(), 3u) << "seed " << seed;
        const fs::path scriptPath = dir / "script";
        std::ofstream(scriptPath, std::ios::binary) << m_script.upTo(m_script.units.size(), true);

        // One run to its end, for how long a run takes.
        const fs::path whole = dir / "whole";
        fs::create_directories(whole);
        const auto started = std::chrono::steady_clock::now();
        const vornel::testing::ProgramRun full = vornel::testing::runProgram(
            {VORNEL_REPLAY, "--window", "--journal", (whole / "journal").string(),
             scriptPath.string()},
            whole.string(), {"QT_QPA_PLATFORM=offscreen"}, std::chrono::minutes(2));
        const auto duration = std::chrono::steady_clock::now() - started;
        ASSERT_EQ(full.status, "exit 0") << "seed " << seed << ": " << full.err;
        fs::remove_all(whole);

        std::mt19937_64 random(seed * 7919 + 17);
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
        for (int k = 0; k < kills; ++k) {
            const long at = std::uniform_int_distribution<long>(0, micros)(random);
            killOnce(seed, k, std::chrono::microseconds(at), counts);
            if (::testing::Test::HasFailure())
                return;
        }
        fs::remove_all(dir);
    }

private:
    // The dump of a new window's Reopen after the script's units up to `last` and a crash.
    const std::string& reference(long last)
    {
        auto found = m_references.find(last);
        if (found != m_references.end())
            return found->second;
        const fs::path ref = m_dir / ("ref-" + std::to_string(last));
        fs::remove_all(ref);
        fs::create_directories(ref);
        const fs::path path = ref / "script";
        std::vector<std::string> lines;
        std::istringstream prefix(last >= 0 ? m_script.upTo(static_cast<std::size_t>(last), false)
                                            : std::string());
        for (std::string line; std::getline(prefix, line);)
            lines.push_back(line);
        vornel::testing::ProgramRun run;
        // An answer that the script gives for a dialog further on is still queued where the
        // prefix ends, which is an error at a crash: a line that changes nothing, it is left out.
        for (int tries = 0; tries < 10; ++tries) {
            std::ofstream script(path, std::ios::binary);
            for (const std::string& line : lines)
                script << line << "\n";
            script << "crash\nmenu ReopenLast1\ndump\n";
            script.close();
            run = vornel::testing::runProgram(
                {VORNEL_REPLAY, "--journal", (ref / "journal").string(), path.string()},
                ref.string(), {"QT_QPA_PLATFORM=offscreen"}, std::chrono::minutes(2));
            const std::size_t of = run.err.find("' of line ");
            if (run.status == "exit 0" || of == std::string::npos ||
                run.err.find("was never taken by a dialog") == std::string::npos)
                break;
            const std::size_t answer = std::stoul(run.err.substr(of + 10));
            if (answer == 0 || answer > lines.size() || !isAnswer(lines[answer - 1]))
                break;
            lines.erase(lines.begin() + static_cast<long>(answer - 1));
            fs::remove_all(ref / "journal");
        }
        EXPECT_EQ(run.status, "exit 0") << run.err;
        fs::remove_all(ref);
        return m_references[last] = lastDump(run.out);
    }

    void killOnce(unsigned long seed, int k, std::chrono::microseconds at, KillCounts& counts)
    {
        const fs::path dir = m_dir / ("kill-" + std::to_string(k));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path journal = dir / "journal";
        const int pid = vornel::testing::startProgram(
            {"/usr/bin/stdbuf", "-oL", VORNEL_REPLAY, "--window", "--journal", journal.string(),
             (m_dir / "script").string()},
            dir.string(), {"QT_QPA_PLATFORM=offscreen"}, (dir / "out").string(),
            (dir / "err").string());
        std::this_thread::sleep_for(at);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status)) {
            // It ended before the kill: no kill to count.
            ++counts.exitedFirst;
            fs::remove_all(dir);
            return;
        }
        ++counts.kills;
        const bool compacting = twoGenerations(journal);
        bool held = false;
        ASSERT_TRUE(locksGone(journal, held)) << "the killed program's lock stayed for 10 s";
        counts.lockStillHeld += held ? 1 : 0;
        if (compacting)
            ++counts.duringCompaction;
        const std::string out = vornel::testing::readBytes((dir / "out").string());
        const long last = lastMarker(out);

        std::ofstream(dir / "reopen", std::ios::binary) << "menu ReopenLast1\ndump\n";
        const vornel::testing::ProgramRun reopen = vornel::testing::runProgram(
            {VORNEL_REPLAY, "--window", "--journal", journal.string(), (dir / "reopen").string()},
            dir.string(), {"QT_QPA_PLATFORM=offscreen"}, std::chrono::minutes(2));
        ASSERT_EQ(reopen.status, "exit 0") << reopen.err;
        const std::string got = lastDump(reopen.out);
        if (got == reference(last)) {
            fs::remove_all(dir);
            return;
        }
        if (static_cast<std::size_t>(last + 1) < m_script.units.size() &&
            got == reference(last + 1)) {
            ++counts.inFlightKept;
            fs::remove_all(dir);
            return;
        }
        ADD_FAILURE() << "seed " << seed << ", killed after " << at.count() << " µs"
                      << (compacting ? " during a compaction" : "") << ", last unit returned "
                      << last << ": the reopened window is not the state after it.\nreopened:\n"
                      << reopen.out << "expected:\n"
                      << reference(last) << "kept: " << dir.string();
    }

    fs::path m_work;
    fs::path m_dir;
    Script m_script;
    std::map<long, std::string> m_references;
};

void killSeeds(const char* name, unsigned long first, int seeds, int actions, int kills)
{
    const fs::path work = fs::temp_directory_path() / ("vornel-journal-kill-" + std::string(name) +
                                                       "-" + std::to_string(::getpid()));
    fs::create_directories(work);
    struct statfs fsInfo{};
    ASSERT_EQ(::statfs(work.c_str(), &fsInfo), 0);
    if (fsInfo.f_type == kTmpfsMagic) {
        fs::remove_all(work);
        GTEST_SKIP() << work << " is on tmpfs: the kill test needs a real disk (set TMPDIR)";
    }
    std::cout << "killing in " << work << " (file system type 0x" << std::hex << fsInfo.f_type
              << std::dec << ")\n";
    KillCounts counts;
    const auto started = std::chrono::steady_clock::now();
    JournalKill test(work);
    for (unsigned long seed = first; seed < first + static_cast<unsigned long>(seeds); ++seed) {
        test.run(seed, actions, kills, counts);
        if (::testing::Test::HasFailure())
            return; // what failed is kept in the work folder
    }
    fs::remove_all(work);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - started);
    std::cout << counts.kills << " kills over " << seeds << " seeds in " << seconds.count()
              << " s, " << counts.duringCompaction << " of them during a compaction, "
              << counts.inFlightKept << " keeping the command in flight; " << counts.exitedFirst
              << " runs ended before their kill; " << counts.lockStillHeld
              << " times the system still held the killed program's lock after reaping it\n";
    EXPECT_GT(counts.kills, 0);
}

} // namespace

TEST(JournalKill, a_killed_window_reopens_as_it_stood_after_its_last_command)
{
    killSeeds("ci", 1, 2, 24, 6);
}

TEST(JournalKillSoak, a_thousand_kills_lose_nothing)
{
    killSeeds("slow", 100, 25, 30, 44);
}

#ifdef VORNEL_PROGRAM
namespace {

// The real program on a private X server (Xvfb): amounts typed as a user types them (xdotool's
// key presses), the program killed with SIGKILL while they come; a new window's Reopen (through
// vornel-replay on the same journal folder) must give a prefix of the amounts, in order.
class RealProgramKill {
public:
    explicit RealProgramKill(fs::path work) : m_work(std::move(work)) {}
    ~RealProgramKill()
    {
        if (m_xvfb > 0) {
            ::kill(m_xvfb, SIGKILL);
            ::waitpid(m_xvfb, nullptr, 0);
        }
    }

    // False when no X server could be started here.
    bool startX()
    {
        if (::access("/usr/bin/Xvfb", X_OK) != 0 || ::access("/usr/bin/xdotool", X_OK) != 0)
            return false;
        const fs::path out = m_work / "xvfb.out";
        m_xvfb = vornel::testing::startProgram(
            {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
            m_work.string(), {}, out.string(), (m_work / "xvfb.err").string());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string text = vornel::testing::readBytes(out.string());
            if (!text.empty() && text.back() == '\n') {
                m_display = ":" + text.substr(0, text.size() - 1);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // One kill: `amounts` amounts typed, the kill `after` into the typing. How many lines the
    // next window reopened; a failure of the test when they are no prefix of the amounts.
    std::size_t killOnce(int k, int amounts, std::chrono::milliseconds after)
    {
        const fs::path dir = m_work / ("vornel-" + std::to_string(k));
        fs::create_directories(dir / "home");
        const std::vector<std::string> env = {
            "DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb", "HOME=" + (dir / "home").string(),
            "XDG_STATE_HOME=" + (dir / "state").string(),
            "XDG_RUNTIME_DIR=" + (m_runtime.path().empty() ? dir : m_runtime.path()).string()};
        const int vornel = vornel::testing::startProgram({VORNEL_PROGRAM}, dir.string(), env,
                                                         (dir / "vornel.out").string(),
                                                         (dir / "vornel.err").string());
        const vornel::testing::ProgramRun found =
            vornel::testing::runProgram({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible",
                                         "--pid", std::to_string(vornel)},
                                        dir.string(), env, std::chrono::seconds(20));
        const std::string window = found.out.substr(0, found.out.find('\n'));
        EXPECT_FALSE(window.empty()) << "the window did not show: " << found.status;
        if (!window.empty())
            vornel::testing::runProgram({"/usr/bin/xdotool", "windowfocus", "--sync", window},
                                        dir.string(), env, std::chrono::seconds(20));
        std::vector<std::string> keys = {"/usr/bin/xdotool", "key", "--delay", "15"};
        std::vector<std::string> expected;
        for (int i = 0; i < amounts; ++i) {
            const std::string amount = std::to_string(10 + i * 7);
            for (const char c : amount)
                keys.emplace_back(1, c);
            keys.emplace_back("plus");
            expected.push_back(amount + ".00 +");
        }
        const int typing =
            vornel::testing::startProgram(keys, dir.string(), env, (dir / "xdotool.out").string(),
                                          (dir / "xdotool.err").string());
        std::this_thread::sleep_for(after);
        ::kill(vornel, SIGKILL);
        ::waitpid(vornel, nullptr, 0);
        vornel::testing::waitProgram(typing, std::chrono::seconds(20));
        bool held = false;
        EXPECT_TRUE(locksGone(dir / "state" / "vornel", held));

        const fs::path script = dir / "reopen";
        std::ofstream(script, std::ios::binary) << "menu ReopenLast1\ndump\n";
        const vornel::testing::ProgramRun reopen = vornel::testing::runProgram(
            {VORNEL_REPLAY, "--journal", (dir / "state" / "vornel").string(), script.string()},
            dir.string(), {}, std::chrono::seconds(60));
        EXPECT_EQ(reopen.status, "exit 0") << reopen.err;
        std::istringstream in(lastDump(reopen.out));
        std::string line;
        std::getline(in, line);
        const std::size_t count = std::stoul(line.substr(5));
        EXPECT_LE(count, expected.size());
        for (std::size_t i = 0; i < count && std::getline(in, line); ++i) {
            const std::size_t bar = line.find('|');
            const std::string text = line.substr(bar + 1, line.size() - bar - 2);
            const std::size_t start = text.find_first_not_of(' ');
            EXPECT_TRUE(i < expected.size() && start != std::string::npos &&
                        text.substr(start) == expected[i])
                << "kill " << k << ": line " << i << " is '" << text << "'";
        }
        if (!::testing::Test::HasFailure())
            fs::remove_all(dir);
        return count;
    }

private:
    fs::path m_work;
    // Where the program stages its records, given to the reopening run as well (its own
    // environment); a folder on the disk when /dev/shm is no tmpfs.
    vornel::testing::StagingRuntime m_runtime;
    std::string m_display;
    int m_xvfb = -1;
};

void killRealProgram(const char* name, int kills, unsigned long seed)
{
    const fs::path work = fs::temp_directory_path() / ("vornel-real-kill-" + std::string(name) +
                                                       "-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    {
        RealProgramKill test(work);
        if (!test.startX()) {
            fs::remove_all(work);
            GTEST_SKIP() << "no X server (Xvfb and xdotool: scripts/install-deps installs them)";
        }
        std::mt19937_64 random(seed);
        std::size_t kept = 0;
        for (int k = 0; k < kills && !::testing::Test::HasFailure(); ++k)
            kept += test.killOnce(
                k, 12,
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 900)(random)));
        std::cout << kills << " kills of the real program, " << kept
                  << " amount lines reopened in all\n";
        EXPECT_GT(kept, 0u) << "no kill fell after a command: the test tried nothing";
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(work);
}

} // namespace

TEST(JournalKill, the_real_program_killed_while_amounts_are_typed_reopens_a_prefix_of_them)
{
    killRealProgram("ci", 3, 5);
}

TEST(JournalKillSoak, the_real_program_killed_many_times_reopens_a_prefix_each_time)
{
    killRealProgram("slow", 25, 77);
}
#endif
