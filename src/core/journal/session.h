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
// days, and none that left nothing to reopen.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/journal/journal_writer.h"
#include "core/journal/session_rebuild.h"
#include "core/platform.h"

namespace vornel::sys {
class JournalFolder;
}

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

    // Opens the folder `folder` and starts this window's session there, with the sessions kept
    // as above. A folder that cannot be opened leaves a session that keeps nothing: its error
    // tells why.
    explicit Session(const std::string& folder, Writer::Options options = {});
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // vornel::Journal
    void append(std::string payload) override;
    bool wantsSnapshot() const override;
    void compact(std::string snapshot) override;
    bool reopen(std::size_t which, Tape& tape, BesideLines& beside) override;

    // The sessions that ended and left something to reopen, the last ended first, at most
    // `most`.
    std::vector<EndedSession> endedSessions(std::size_t most = kKeptSessions);
    // Removes every ended session.
    void forgetEnded();

    // The first fault of the session as a sentence for the error box ("The journal could not be
    // written: No space left on device."), once a session; none before one or after it was told.
    std::optional<std::string> takeError();

    // Writes what waits, makes it durable and lets the file go: the session has ended, and takes
    // no more records.
    void close();
    // What the program leaves when it is killed once its records reached the disk: waits until
    // they are durable (within `limit`), then stops with nothing more written.
    void crash(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Waits up to `limit` for every record so far to be durable; whether they are.
    bool waitDurable(std::chrono::milliseconds limit);

    const std::string& fileName() const { return m_file; }

private:
    struct Found;
    std::vector<Found> findEnded();
    void keepRecent();
    void startFile(std::string start);
    void retireIfDurable();
    void fault(const std::string& text);

    std::unique_ptr<sys::JournalFolder> m_folder;
    Writer::Options m_options;
    std::string m_base; // the file's name without its generation
    int m_generation = 0;
    std::string m_file;
    std::unique_ptr<Writer> m_writer;
    // The file before a compaction, removed once the new one is durable.
    std::unique_ptr<Writer> m_retiring;
    std::string m_retiringFile;
    std::size_t m_compactAt = kCompactFloor;
    std::size_t m_bytes = 0; // of the file, with the records that wait to be written
    std::optional<std::string> m_error;
    bool m_told = false;
    bool m_ended = false; // closed or crashed: nothing more is written
};

} // namespace vornel::journal
