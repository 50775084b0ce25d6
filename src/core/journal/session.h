// A window's session in the journal folder: the session's own file, written by a journal::Writer
// and locked while the window runs, and the sessions that ended before, which File > Reopen last
// tape and File > Recent tapes bring back.
//
// A session's file is named by when its window started, the process and a counter, then its
// generation: a compaction writes the whole state as the first record of the next generation's
// file, and removes the file before it once the new one is durable. Of the files of a session
// only the newest generation that can be read counts.
//
// A session file that cannot be read as a journal is set aside (renamed, never deleted); one of
// a later program is left as it is. The 20 sessions that ended last are kept, none older than 90
// days, and none that left nothing to reopen; one that ended without a close (killed) is cut to
// its records, without the room laid out ahead of them.
//
// The window's thread never reaches the folder: the writer's thread opens it (and tries again,
// a few seconds later, each time it could not, the records waiting in memory meanwhile), and a
// thread of the session's own lists, prunes and removes the ended sessions. The window is given
// the list as it was last read and asks for a fresh one without waiting; only Reopen waits for
// the file it reopens, and no longer than kReopenWait.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/journal/journal_writer.h"
#include "core/journal/session_rebuild.h"
#include "core/platform.h"

namespace vornel::journal {

// What File > Recent tapes shows of a session that ended.
struct EndedSession {
    std::string file;
    std::int64_t time = 0; // of its last record, nanoseconds since 1970
    std::uint64_t lineCount = 0;
    std::string lastResult; // its last subtotal or total line; empty when it has none
};

class Session : public vornel::Journal {
public:
    static constexpr std::size_t kKeptSessions = 20;
    static constexpr std::chrono::hours kKeptFor{24 * 90};
    // A journal is compacted once it passes twice its tape and this.
    static constexpr std::size_t kCompactFloor = std::size_t{1} << 20;
    // How long a folder that could not be opened is left before the next try.
    static constexpr std::chrono::seconds kRetryAfter{3};
    // How long a close waits for the last record to be durable and the file cut to its records
    // (and the session's end, for its own thread); past it the writer's thread goes on alone (the
    // records are in the staging file's or the file's pages already, which outlive the program,
    // and the next listing brings a staging file's into the file; only a power cut then could
    // take them).
    static constexpr std::chrono::milliseconds kCloseWait{2000};
    // How long Reopen waits for the session's thread to list the sessions and read the file.
    static constexpr std::chrono::milliseconds kReopenWait{3000};

    // Starts this window's session in the folder `folder`, which the session's threads open
    // (making it when it is missing) and prune as above. Returns at once. A folder that cannot
    // be opened is told as the session's error, and tried again later.
    explicit Session(const std::string& folder, Writer::Options options = {});
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // vornel::Journal
    void append(std::string payload) override;
    bool wantsSnapshot() const override;
    void compact(std::string snapshot) override;
    // The snapshot made on the writer's thread of the next generation's file, before it writes
    // anything: the window's thread only freezes the lines. No compaction is asked for until the
    // snapshot's size is known.
    void compactLater(std::function<std::string()> make) override;
    bool reopen(std::size_t which, Tape& tape, BesideLines& beside) override;

    // The sessions that ended and left something to reopen, the last ended first, at most
    // `most`, as the session's thread last read them (none before it first did); a fresh
    // reading is asked for, and not waited for.
    std::vector<EndedSession> endedSessions(std::size_t most = kKeptSessions);
    // The next reopen() reopens the session of `file` (an EndedSession's) whatever its place
    // in the list: the one a menu showed, should the list change meanwhile.
    void choose(std::string file);
    // Removes every ended session (on the session's thread; a list read after it has none).
    void forgetEnded();
    // Waits up to `limit` for the session's thread to do all it was asked (a fresh list, a
    // removal); whether it has.
    bool waitIdle(std::chrono::milliseconds limit);

    // The first fault of the session as a sentence for the error box ("The journal could not be
    // written: No space left on device."), once a session; none before one or after it was told.
    std::optional<std::string> takeError();

    // Writes what waits, makes it durable and lets the file go, waiting kCloseWait at most:
    // the session has ended, and takes no more records.
    void close();
    // What the program leaves when it is killed once its records reached the disk: waits until
    // they are durable (within `limit`), then stops with nothing more written (waiting
    // kCloseWait at most for the writer's thread to end).
    void crash(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Waits up to `limit` for every record so far to be durable; whether they are.
    bool waitDurable(std::chrono::milliseconds limit);

    const std::string& fileName() const { return m_file; }

    struct Shared; // what the session's threads share

private:
    void startFile(std::string start, Writer::Later later = {});
    void learnSnapshotSize();
    bool nextGeneration(std::string start, Writer::Later later);
    void retireIfDurable();
    void fault(const std::string& text);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread; // the session's own
    Writer::Options m_options;
    std::string m_base; // the file's name without its generation
    int m_generation = 0;
    std::string m_file;
    std::unique_ptr<Writer> m_writer;
    // The file before a compaction, removed once the new one is durable.
    std::unique_ptr<Writer> m_retiring;
    std::string m_retiringFile;
    std::size_t m_compactAt = kCompactFloor;
    std::size_t m_bytes = 0;    // of the file, with the records that wait to be written
    bool m_sizePending = false; // the snapshot of compactLater() is not made yet
    std::string m_chosen;       // the file the next reopen() reopens, when not empty
    bool m_holding = true;      // the session's thread may keep the last session for a Reopen
    int m_records = 0;          // appended while holding
    std::optional<std::string> m_error;
    bool m_told = false;
    bool m_ended = false; // closed or crashed: nothing more is written
    // The end of the close's time, which the session's end keeps to as well.
    std::chrono::steady_clock::time_point m_closeUntil{};
};

} // namespace vornel::journal
