// A power cut or a stalled disk under a window's session. What the disk holds is a prefix of its
// journal: cut at any byte of a real session's last three records, the journal reopens as the
// window stood after its last whole record; every command journaled reaches the disk within a
// second of its record, as the syncs of the session's own writer show; and a disk that stalls
// under the session's file never holds up the window's commands.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "core/journal/record_format.h"
#include "core/journal/session.h"
#include "core/journal/session_record.h"
#include "core/sys/posix_compat.h"
#include "script_maker.h"
#include "session.h"
#include "staging_runtime.h"
#include "test_files.h"

namespace {

using namespace vornel;
namespace fs = std::filesystem;
using vornel::testing::ScriptAction;

// What Reopen brings back of a window's state: the dump without the focus, the print groups and
// the amount dialog, which belong to the new window.
std::string reopenedPart(replay::Session& form, std::ostringstream& out, int line)
{
    out.str("");
    form.run("dump", line);
    std::istringstream in(out.str());
    std::string kept, text;
    while (std::getline(in, text))
        if (text.rfind("focus ", 0) != 0 && text.rfind("editform ", 0) != 0)
            kept += text.rfind("groups ", 0) == 0 ? text.substr(0, 8) + "\n" : text + "\n";
    return kept;
}

// A window: the replay's core session with a journal of the test's own.
struct Window {
    Window(const std::string& folder, journal::Writer::Options options = {})
        : journal(folder, std::move(options))
    {
        form.setJournal(&journal);
    }
    void run(const std::string& line) { form.run(line, ++lines); }
    std::string state() { return reopenedPart(form, out, ++lines); }
    std::ostringstream out;
    journal::Session journal;
    replay::Session form{out};
    int lines = 0;
};

// Pastes the amounts 0 to count - 1 into the window's tape: one large record.
void pasteAmounts(Window& w, int count)
{
    std::string clip = "clipboard ";
    for (int i = 0; i < count; ++i)
        clip += std::to_string(i) + "\\n";
    w.run(clip);
    w.run("menu PasteAmounts1");
}

// The only session file in `folder`.
fs::path sessionFile(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("session-", 0) == 0)
            return entry.path();
    return {};
}

// Where each whole record of a journal's bytes ends.
std::vector<std::size_t> recordEnds(const std::string& bytes)
{
    const journal::Contents contents = journal::readContents(bytes);
    std::vector<std::size_t> ends;
    std::size_t at = journal::kHeaderSize;
    for (std::string_view payload : contents.records)
        ends.push_back(at += journal::recordSize(payload.size()));
    return ends;
}

// A random script from the tests' script maker, one command a line (each key that `keys` types
// on a line of its own, as each may be journaled), without the actions that end the window.
std::vector<std::string> randomScript(unsigned long seed, int actions, const fs::path& scratch)
{
    std::ostringstream sink;
    replay::Session session(sink, (scratch / "maker-journal").string());
    std::vector<std::string> lines;
    int n = 0;
    auto play = [&](const std::string& line) {
        try {
            session.run(line, ++n);
        } catch (const replay::ScriptError&) {
            return false;
        }
        if (line.rfind("keys ", 0) == 0)
            for (const char c : line.substr(5))
                lines.push_back("key #" + std::to_string(static_cast<unsigned char>(c)));
        else
            lines.push_back(line);
        return true;
    };
    vornel::testing::SeededChoices choices(seed);
    vornel::testing::ScriptMaker maker(choices, session, play,
                                       {{{ScriptAction::Typing, 30},
                                         {ScriptAction::Key, 8},
                                         {ScriptAction::Click, 14},
                                         {ScriptAction::Menu, 4},
                                         {ScriptAction::Precision, 4},
                                         {ScriptAction::Select, 8},
                                         {ScriptAction::Caret, 3},
                                         {ScriptAction::EditCommand, 9},
                                         {ScriptAction::Clipboard, 4}},
                                        {},
                                        {},
                                        {}});
    for (int i = 0; i < actions && !maker.stopped(); ++i)
        maker.action();
    return lines;
}

class JournalPowerCut : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("vornel-journal-powercut-" + std::to_string(sys::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

class JournalPowerCutSlow : public JournalPowerCut {};

// Cuts a real session's journal at every byte of its last three records.
void cutEveryByte(const fs::path& dir, std::initializer_list<unsigned long> seeds)
{
    // Read straight from the file's pages after each command, staged nowhere.
    const vornel::testing::NoStaging unstaged;
    for (const unsigned long seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const fs::path session = dir / ("session-" + std::to_string(seed));
        fs::create_directories(session);
        const std::vector<std::string> script = randomScript(seed, 50, dir);
        // The window's state after each record its journal holds: the first record is the start.
        std::vector<std::string> states;
        std::string bytes;
        {
            Window w(session.string());
            ASSERT_TRUE(w.journal.waitDurable(std::chrono::seconds(5)));
            const fs::path file = sessionFile(session);
            states.push_back(w.state());
            for (const std::string& line : script) {
                w.run(line);
                // The file's pages are the file: what the window wrote is there at once.
                const std::size_t records =
                    recordEnds(vornel::testing::readBytes(file.string())).size();
                ASSERT_LE(records, states.size() + 1) << "one line, one record at most: " << line;
                if (records > states.size())
                    states.push_back(w.state());
            }
            w.journal.crash();
            bytes = vornel::testing::readBytes(file.string());
        }
        const std::vector<std::size_t> ends = recordEnds(bytes);
        ASSERT_EQ(ends.size(), states.size());
        ASSERT_GE(ends.size(), 5u) << "too few commands journaled to cut three records";
        const std::string name = sessionFile(session).filename().string();
        fs::remove_all(session);

        // Every byte from the start of the third last record to the end of the last. What is
        // tried here is the reading of a cut file: its folder may be in memory, where the new
        // window's syncs cost nothing.
        const fs::path cuts =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") / dir.filename() : dir;
        const std::size_t from = ends[ends.size() - 4];
        int cutCount = 0;
        for (std::size_t cut = from; cut <= ends.back(); ++cut, ++cutCount) {
            std::size_t whole = 0;
            while (whole < ends.size() && ends[whole] <= cut)
                ++whole;
            const fs::path folder = cuts / "cut";
            fs::remove_all(folder);
            fs::create_directories(folder);
            std::ofstream(folder / name, std::ios::binary) << bytes.substr(0, cut);
            std::ostringstream out;
            replay::Session next(out, folder.string());
            next.run("menu ReopenLast1", 1);
            ASSERT_EQ(reopenedPart(next, out, 2), states[whole - 1])
                << "cut at byte " << cut << ", after " << whole << " whole records";
        }
        if (cuts != dir)
            fs::remove_all(cuts);
        EXPECT_GT(cutCount, 3 * static_cast<int>(journal::kRecordHeaderSize));
        std::cout << "seed " << seed << ": " << cutCount << " cuts\n";
    }
}

TEST_F(JournalPowerCut, a_journal_cut_in_its_last_three_records_reopens_after_its_last_whole_one)
{
    cutEveryByte(m_dir, {3});
}

TEST_F(JournalPowerCutSlow, more_sessions_cut_at_every_byte_of_their_last_three_records)
{
    cutEveryByte(m_dir, {11, 29, 47, 83});
}

// The syncs that the session's writer makes, as they return.
struct SyncLog {
    struct Sync {
        std::size_t to;
        std::int64_t time; // nanoseconds since 1970, as a record's time
    };
    std::mutex mutex;
    std::vector<Sync> syncs;
};

// The real file's medium with a hook before each call that may wait for the disk and one after
// each sync.
class WrappedMedium : public journal::Medium {
public:
    WrappedMedium(std::unique_ptr<journal::Medium> medium, std::function<void()> before,
                  std::function<void(std::size_t to)> synced)
        : m_medium(std::move(medium)), m_before(std::move(before)), m_synced(std::move(synced))
    {
    }
    char* map(std::size_t offset, std::size_t length) override
    {
        m_before();
        return m_medium->map(offset, length);
    }
    void sync(std::size_t from, std::size_t to) override
    {
        m_before();
        m_medium->sync(from, to);
        m_synced(to);
    }
    void finish(std::size_t length) override
    {
        m_before();
        m_medium->finish(length);
    }
    std::size_t chunkSize() const override { return m_medium->chunkSize(); }

private:
    std::unique_ptr<journal::Medium> m_medium;
    std::function<void()> m_before;
    std::function<void(std::size_t)> m_synced;
};

// Commands come at uneven times over a few seconds, as a user keys them; a power cut at any
// moment t keeps what the syncs before t made durable, which must hold every record made before
// t - 1 s.
TEST_F(JournalPowerCut, every_journaled_command_is_durable_within_a_second)
{
    auto log = std::make_shared<SyncLog>();
    journal::Writer::Options options; // the program's own timing
    options.wrap = [log](std::unique_ptr<journal::Medium> medium) {
        return std::make_unique<WrappedMedium>(
            std::move(medium), [] {},
            [log](std::size_t to) {
                const std::int64_t time = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count();
                const std::lock_guard<std::mutex> lock(log->mutex);
                log->syncs.push_back({to, time});
            });
    };
    std::string bytes;
    {
        Window w(m_dir.string(), options);
        ASSERT_TRUE(w.journal.waitDurable(std::chrono::seconds(5)));
        const fs::path file = sessionFile(m_dir);
        const std::vector<std::chrono::milliseconds> pauses = {
            std::chrono::milliseconds(0),   std::chrono::milliseconds(3),
            std::chrono::milliseconds(40),  std::chrono::milliseconds(120),
            std::chrono::milliseconds(350), std::chrono::milliseconds(700)};
        for (int i = 0; i < 18; ++i) {
            w.run("keys " + std::to_string(i * 7 + 1) + "+");
            std::this_thread::sleep_for(pauses[static_cast<std::size_t>(i * 5) % pauses.size()]);
        }
        // Long enough for the last record's second to pass; then the power goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        bytes = vornel::testing::readBytes(file.string());
        w.journal.crash(std::chrono::milliseconds(0));
    }
    const journal::Contents contents = journal::readContents(bytes);
    const std::vector<std::size_t> ends = recordEnds(bytes);
    ASSERT_GE(contents.records.size(), 19u);
    const std::lock_guard<std::mutex> lock(log->mutex);
    std::deque<std::string> store;
    for (std::size_t r = 0; r < contents.records.size(); ++r) {
        std::int64_t made = 0;
        std::visit([&](const auto& rec) { made = rec.time; },
                   journal::decode(contents.records[r], store));
        std::int64_t durable = -1;
        for (const SyncLog::Sync& s : log->syncs)
            if (s.to >= ends[r]) {
                durable = s.time;
                break;
            }
        ASSERT_NE(durable, -1) << "record " << r << " was never made durable";
        EXPECT_LE(durable - made, std::int64_t{1'000'000'000})
            << "record " << r << " reached the disk " << (durable - made) / 1'000'000
            << " ms after its command";
    }
}

} // namespace

// A disk that stalls under the session's file: every map and sync waits while it is stalled.
struct StallGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false;
    void set(bool on)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stalled = on;
        }
        changed.notify_all();
    }
    void waitWhileStalled()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return !stalled; });
    }
};

// The window's commands go on while the disk under its session's file stalls (bounded by the
// test's own deadline), records that outgrow the room laid out included; once the disk is back
// every one of them reaches the file, and the next window reopens the whole tape.
TEST_F(JournalPowerCut, a_window_never_waits_for_a_stalled_disk_and_loses_nothing)
{
    auto gate = std::make_shared<StallGate>();
    journal::Writer::Options options;
    options.wrap = [gate](std::unique_ptr<journal::Medium> medium) {
        return std::make_unique<WrappedMedium>(
            std::move(medium), [gate] { gate->waitWhileStalled(); }, [](std::size_t) {});
    };
    std::string tape;
    {
        Window w(m_dir.string(), options);
        ASSERT_TRUE(w.journal.waitDurable(std::chrono::seconds(5)));
        gate->set(true);
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::thread window([&] {
            for (int i = 0; i < 200; ++i)
                w.run("keys " + std::to_string(i) + "+");
            // More than the room laid out ahead: these records wait in memory.
            pasteAmounts(w, 150000);
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
            finished.notify_all();
        });
        bool returned = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            returned = finished.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
        }
        gate->set(false);
        window.join();
        ASSERT_TRUE(returned) << "a command waited for the stalled disk";
        EXPECT_TRUE(w.journal.waitDurable(std::chrono::seconds(10)));
        tape = w.state().substr(0, w.state().find("\nselected "));
        w.journal.crash();
    }
    Window next(m_dir.string());
    next.run("menu ReopenLast1");
    const std::string reopened = next.state();
    EXPECT_EQ(reopened.substr(0, reopened.find("\nselected ")), tape);
    EXPECT_EQ(tape.rfind("tape 150200\n", 0), 0u);
}

// A file system of its own, frozen (FIFREEZE) while a test needs a stalled disk: on a frozen
// file system every write, sync and change of the folder waits, uninterruptibly, until it is
// thawed. An ext4 image on a loop device; a test without root or loop devices is skipped.
class FrozenDisk {
public:
    explicit FrozenDisk(const fs::path& dir) : m_image(dir / "disk.img"), m_mount(dir / "mnt")
    {
        fs::create_directories(m_mount);
        std::ofstream(m_image, std::ios::binary).close();
        fs::resize_file(m_image, 64 << 20);
        const std::string make = "mkfs.ext4 -q -F '" + m_image.string() + "' >/dev/null 2>&1";
        const std::string mount =
            "mount -o loop '" + m_image.string() + "' '" + m_mount.string() + "' 2>/dev/null";
        m_mounted =
            ::geteuid() == 0 && std::system(make.c_str()) == 0 && std::system(mount.c_str()) == 0;
    }
    // Once thawed, the threads of a window that closed while the disk was frozen finish their
    // writes and let their files go: the unmount waits for that, within a bound.
    ~FrozenDisk()
    {
        thaw();
        if (!m_mounted)
            return;
        const std::string umount = "umount '" + m_mount.string() + "' 2>/dev/null";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::system(umount.c_str()) != 0)
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the files on " << m_mount << " were not let go once it thawed";
                if (std::system(("umount -l '" + m_mount.string() + "'").c_str()) != 0)
                    ADD_FAILURE() << "could not unmount " << m_mount;
                return;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
    }
    bool mounted() const { return m_mounted; }
    const fs::path& folder() const { return m_mount; }
    bool freeze()
    {
        m_fd = ::open(m_mount.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd >= 0 && ::ioctl(m_fd, FIFREEZE, 0) == 0)
            return true;
        thaw();
        return false;
    }
    void thaw()
    {
        if (m_fd < 0)
            return;
        ::ioctl(m_fd, FITHAW, 0);
        ::close(m_fd);
        m_fd = -1;
    }

private:
    fs::path m_image;
    fs::path m_mount;
    bool m_mounted = false;
    int m_fd = -1;
};

// Runs `work` on a thread of its own, as the window's thread, while `disk` is frozen; thaws it
// after `limit` at the latest. Whether the work ended before that.
bool endsWhileFrozen(FrozenDisk& disk, std::chrono::seconds limit,
                     const std::function<void()>& work)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread window([&] {
        work();
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_all();
    });
    bool returned = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        returned = finished.wait_for(lock, limit, [&] { return done; });
    }
    disk.thaw();
    window.join();
    return returned;
}

// The disk under a running window's session freezes: its commands go on, the records that
// outgrow the room laid out included, and once it thaws every one reaches the file.
TEST_F(JournalPowerCut, a_window_on_a_frozen_disk_never_waits_and_loses_nothing)
{
    const vornel::testing::StagingRuntime runtime;
    if (!runtime.skip().empty())
        GTEST_SKIP() << runtime.skip();
    FrozenDisk disk(m_dir);
    if (!disk.mounted())
        GTEST_SKIP() << "no ext4 image can be mounted here (needs root and a loop device)";
    const std::string folder = (disk.folder() / "vornel").string();
    std::string tape;
    {
        Window w(folder);
        w.run("keys 1+");
        ASSERT_TRUE(w.journal.waitDurable(std::chrono::seconds(5)));
        ASSERT_TRUE(disk.freeze());
        std::atomic<int> commands{0};
        const bool returned = endsWhileFrozen(disk, std::chrono::seconds(20), [&] {
            // Keyed as a user keys them, so that the writer tries to sync while it is frozen.
            for (int i = 0; i < 10; ++i, ++commands) {
                w.run("keys " + std::to_string(i) + "+");
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
            for (int i = 10; i < 300; ++i, ++commands)
                w.run("keys " + std::to_string(i) + "+");
            pasteAmounts(w, 150000);
            w.run("keys 5+");
        });
        EXPECT_TRUE(returned) << "a command waited for the frozen disk: the window stopped after "
                              << commands << " commands";
        EXPECT_TRUE(w.journal.waitDurable(std::chrono::seconds(10)));
        tape = w.state();
        w.journal.crash();
    }
    Window next(folder);
    next.run("menu ReopenLast1");
    const std::string reopened = next.state();
    EXPECT_EQ(reopened.substr(0, reopened.find("\nselected ")),
              tape.substr(0, tape.find("\nselected ")));
    EXPECT_EQ(tape.rfind("tape 150302\n", 0), 0u);
}

// The folder freezes before a window starts, with an ended session whose older generation the
// new window removes as it starts: the window must start and calculate all the same.
TEST_F(JournalPowerCut, a_window_starts_and_calculates_on_a_frozen_folder)
{
    FrozenDisk disk(m_dir);
    if (!disk.mounted())
        GTEST_SKIP() << "no ext4 image can be mounted here (needs root and a loop device)";
    const fs::path folder = disk.folder() / "vornel";
    {
        Window w(folder.string());
        w.run("keys 12+");
        w.journal.crash();
    }
    const fs::path file = sessionFile(folder);
    std::string older = file.string();
    older.replace(older.rfind(".1.journal"), 10, ".0.journal");
    fs::copy_file(file, older);
    ASSERT_TRUE(disk.freeze());
    std::string state;
    const bool returned = endsWhileFrozen(disk, std::chrono::seconds(10), [&] {
        Window w(folder.string());
        w.run("keys 7+8+");
        state = w.state();
    });
    EXPECT_TRUE(returned) << "the window waited for the frozen folder";
    EXPECT_EQ(state.rfind("tape 2\n", 0), 0u) << state;
}
