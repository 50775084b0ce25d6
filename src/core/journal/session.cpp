#include "core/journal/session.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/form.h"
#include "core/journal/record_format.h"
#include "core/sys/journal_files.h"
#include "core/sys/posix_compat.h"

namespace vornel::journal {

namespace {

constexpr std::string_view kSuffix = ".journal";

std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "session-<start>-<process>-<counter>.<generation>.journal": the base is all before the
// generation.
struct FileName {
    std::string base;
    int generation = 0;
};

std::optional<FileName> parseName(const std::string& name)
{
    if (name.size() <= kSuffix.size() || name.compare(0, 8, "session-") != 0)
        return std::nullopt;
    const std::string stem = name.substr(0, name.size() - kSuffix.size());
    const std::size_t dot = stem.rfind('.');
    if (dot == std::string::npos || dot + 1 == stem.size() || stem.size() - dot > 10)
        return std::nullopt;
    int generation = 0;
    for (std::size_t k = dot + 1; k < stem.size(); ++k) {
        if (stem[k] < '0' || stem[k] > '9')
            return std::nullopt;
        generation = generation * 10 + (stem[k] - '0');
    }
    return FileName{stem.substr(0, dot), generation};
}

std::string fileOf(const std::string& base, int generation)
{
    return base + "." + std::to_string(generation) + std::string(kSuffix);
}

// The state of a window just started: a session that ends so leaves nothing to reopen.
bool leftNothing(std::uint64_t lineCount, const BesideLines& beside)
{
    return lineCount == 0 && beside.sameAs(BesideLines{});
}

void recalculate(Tape& tape, PrecisionMode precision)
{
    recalculateTape(tape, precision);
}

std::string sentence(const std::string& text)
{
    std::string s = "The journal could not be written: " + text;
    if (s.back() != '.')
        s += '.';
    return s;
}

using Clock = std::chrono::steady_clock;

// Stops `writer`, waiting up to `limit` for its thread. One that a stalled disk holds longer is
// kept here until it ends, never waited for; the program may end first, which leaves its file as
// a killed program would (the records in its pages are the system's already).
void letFinish(std::unique_ptr<Writer> writer, bool write, std::chrono::milliseconds limit)
{
    if (!writer)
        return;
    writer->stopSoon(write);
    if (writer->waitStopped(limit))
        return;
    // A writer still held up by its disk lets its file and lock go as soon as it stops, on a
    // thread of its own that the program's end does not wait for.
    std::thread([w = std::move(writer)]() mutable {
        while (!w->waitStopped(std::chrono::hours(1))) {
        }
        w.reset();
    }).detach();
}

// A session file that was read: its name and what its records hold.
struct Found {
    EndedSession ended;
    std::vector<std::string> olderFiles; // the generations before it
    bool something = false;
};

// What a listing found in a session file, kept while the file stays as it was then.
struct Known {
    sys::FileStamp stamp;
    EndedSession ended;
    bool something = false;
};

// The newest ended session as a listing read it, kept for a Reopen while its file stays as it
// was: its bytes with its records found in them, or the tape the listing rebuilt from them.
struct Held {
    std::string file;
    sys::FileStamp stamp;
    std::int64_t time = 0;
    std::shared_ptr<const std::string> bytes;
    std::vector<std::string_view> records; // in *bytes
    std::shared_ptr<Tape> tape;
    BesideLines beside;
};

} // namespace

// The folder, opened by whichever of the session's threads needs it first, and the work of the
// session's own thread, which lists, prunes and removes the sessions that ended.
struct Session::Shared {
    std::string path;
    std::string base; // this session's files, never listed

    std::mutex openMutex;
    std::unique_ptr<sys::JournalFolder> folder;
    std::atomic<sys::JournalFolder*> opened{nullptr};
    Clock::time_point nextTry{};
    std::exception_ptr openFault;

    std::mutex mutex;
    std::condition_variable changed;
    bool listWanted = true; // at the start, which prunes the folder too
    bool forgetWanted = false;
    std::vector<std::string> removals;
    // Reopen: the sessions listed afresh, then the file of the one chosen read.
    std::uint64_t readAsked = 0;
    std::uint64_t readDone = 0;
    std::size_t readWhich = 0;
    std::string readChosen;
    std::optional<sys::FolderFile> readFile;
    std::optional<Held> readHeld; // instead of readFile
    // Until the window's first command: a window that goes on with a tape of its own will not
    // reopen the last.
    std::atomic<bool> holdWanted{true};
    std::vector<EndedSession> ended; // as last read
    bool listed = false;
    std::optional<std::string> error;
    bool busy = false;
    bool stopping = false;
    bool done = false;
    bool pruned = false; // the thread's own
    // The thread's own: the files the last listing read, by name, so that the next one reads
    // again only those that changed since.
    std::map<std::string, Known> known;
    // The thread's own: the newest session a listing read, and the one the last listing read
    // that may take its place.
    std::optional<Held> held;
    std::optional<Held> offered;

    sys::JournalFolder& open();
    void run();
    std::vector<Found> findEnded(sys::JournalFolder& folder);
    void keepRecent(sys::JournalFolder& folder, const std::vector<Found>& found);
    void rebuildHeld();
    bool idle() const
    {
        return !busy && !listWanted && !forgetWanted && removals.empty() && readAsked == readDone;
    }
};

// Tried again kRetryAfter after it could not be opened, its fault given again meanwhile.
sys::JournalFolder& Session::Shared::open()
{
    if (sys::JournalFolder* f = opened.load(std::memory_order_acquire))
        return *f;
    const std::lock_guard<std::mutex> lock(openMutex);
    if (folder)
        return *folder;
    if (openFault && Clock::now() < nextTry)
        std::rethrow_exception(openFault);
    try {
        folder = std::make_unique<sys::JournalFolder>(path);
    } catch (const std::exception&) {
        openFault = std::current_exception();
        nextTry = Clock::now() + kRetryAfter;
        throw;
    }
    opened.store(folder.get(), std::memory_order_release);
    return *folder;
}

void Session::Shared::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
        changed.wait(lock, [this] { return stopping || !idle() || (held && !holdWanted); });
        if (stopping)
            break;
        if (held && !holdWanted) {
            std::optional<Held> drop = std::exchange(held, std::nullopt);
            lock.unlock();
            drop.reset();
            lock.lock();
            if (idle())
                continue;
        }
        busy = true;
        const bool list = std::exchange(listWanted, false);
        const bool forget = std::exchange(forgetWanted, false);
        const std::vector<std::string> remove = std::exchange(removals, {});
        const std::uint64_t read = readAsked;
        const bool reading = read != readDone;
        const std::size_t which = readWhich;
        const std::string chosen = readChosen;
        lock.unlock();
        std::optional<std::vector<EndedSession>> fresh;
        std::optional<sys::FolderFile> file;
        std::optional<Held> heldFile;
        std::optional<std::string> failure;
        try {
            sys::JournalFolder& f = open();
            for (const std::string& name : remove)
                f.remove(name);
            if (forget)
                for (const Found& found : findEnded(f)) {
                    for (const std::string& older : found.olderFiles)
                        f.remove(older);
                    f.remove(found.ended.file);
                }
            if (list || reading || forget) {
                const std::vector<Found> found = findEnded(f);
                if (!pruned) {
                    pruned = true;
                    try {
                        keepRecent(f, found);
                    } catch (const std::exception&) {
                        // The sessions of before stay as they were.
                    }
                }
                fresh.emplace();
                const std::int64_t oldest =
                    now() - std::chrono::duration_cast<std::chrono::nanoseconds>(kKeptFor).count();
                for (const Found& e : found)
                    if (e.something && e.ended.time >= oldest && fresh->size() < kKeptSessions)
                        fresh->push_back(e.ended);
                if (offered && !fresh->empty() && offered->file == fresh->front().file)
                    held = std::move(offered);
                offered.reset();
                if (held && (fresh->empty() || held->file != fresh->front().file))
                    held.reset();
                if (reading) {
                    const auto picked =
                        std::find_if(fresh->begin(), fresh->end(), [&](const EndedSession& e) {
                            return !chosen.empty() && e.file == chosen;
                        });
                    const EndedSession* wanted = picked != fresh->end() ? &*picked
                                                 : chosen.empty() && which < fresh->size()
                                                     ? &(*fresh)[which]
                                                     : nullptr;
                    if (wanted && held && held->file == wanted->file &&
                        f.stamp(wanted->file) == held->stamp)
                        heldFile = std::exchange(held, std::nullopt);
                    else if (wanted)
                        file = f.read(wanted->file);
                    if (file && file->inUse)
                        file.reset();
                }
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
        lock.lock();
        if (fresh) {
            ended = std::move(*fresh);
            listed = true;
        }
        if (reading) {
            readFile = std::move(file);
            readHeld = std::move(heldFile);
            readDone = read;
        }
        if (!holdWanted) {
            held.reset();
            offered.reset();
        }
        if (failure && !error)
            error = std::move(failure);
        // The newest session that a window closed is rebuilt here, once the list is out, so
        // that Reopen takes its tape as it takes a killed session's.
        if (held && !held->tape && holdWanted) {
            changed.notify_all();
            lock.unlock();
            rebuildHeld();
            lock.lock();
        }
        busy = false;
        changed.notify_all();
    }
    done = true;
    changed.notify_all();
}

Session::Session(const std::string& folder, Writer::Options options)
    : m_shared(std::make_shared<Shared>()), m_options(options)
{
    static std::atomic<int> counter{0};
    m_base = "session-" + std::to_string(now()) + "-" + std::to_string(sys::getpid()) + "-" +
             std::to_string(counter++);
    m_shared->path = folder;
    m_shared->base = m_base;
    // The thread holds what it shares with the session, and may outlive it should the folder
    // stall.
    m_thread = std::thread([shared = m_shared] { shared->run(); });
    startFile(header());
}

Session::~Session()
{
    close();
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->changed.notify_all();
    // Waited for only within the close's time: held up by the folder, it is let go and ends
    // once it is free.
    const bool done =
        m_shared->changed.wait_until(lock, m_closeUntil, [this] { return m_shared->done; });
    lock.unlock();
    if (done)
        m_thread.join();
    else
        m_thread.detach();
}

void Session::fault(const std::string& text)
{
    if (!m_error && !m_told)
        m_error = sentence(text);
}

// The writer creates the file on its own thread, opening the folder first when it is not open
// yet, so that a folder that stalls holds up only that thread.
void Session::startFile(std::string start, Writer::Later later)
{
    ++m_generation;
    m_file = fileOf(m_base, m_generation);
    m_bytes = start.size();
    const std::string name = m_file;
    auto created = std::make_shared<bool>(false);
    m_writer = std::make_unique<Writer>(
        [shared = m_shared, name, created]() -> std::unique_ptr<Medium> {
            if (*created)
                throw std::system_error(EEXIST, std::generic_category());
            sys::JournalFolder& folder = shared->open();
            sys::FileDescriptor fd = folder.createLocked(name);
            *created = true;
            return folder.medium(std::move(fd), name);
        },
        std::move(start), m_options, std::move(later));
}

void Session::append(std::string payload)
{
    if (!m_writer || m_ended)
        return;
    // The first record is the window's state as it starts; the next is its first command.
    if (m_holding && ++m_records > 1) {
        m_holding = false;
        m_shared->holdWanted.store(false);
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->changed.notify_all();
    }
    retireIfDurable();
    learnSnapshotSize();
    m_bytes += recordSize(payload.size());
    // A record of half the journal or more holds lines the tape holds now (a load, a paste, a
    // reopen, the first snapshot): a snapshot would take about as much, so none is asked for
    // until the journal has grown twice as large again, as compact() would find at the cost of
    // writing the snapshot out.
    if (2 * recordSize(payload.size()) >= m_bytes)
        m_compactAt = std::max(m_compactAt, 2 * m_bytes);
    m_writer->append(payload);
    // Until the new file is durable the one before holds every record too: a program killed
    // before the new file's start reached its pages reopens from the one before with nothing
    // lost. One that never opened holds nothing to keep whole.
    if (m_retiring && m_retiring->opened())
        m_retiring->append(payload);
}

void Session::learnSnapshotSize()
{
    if (!m_sizePending || m_writer->laterSize() == 0)
        return;
    m_sizePending = false;
    m_bytes += m_writer->laterSize();
    m_compactAt = std::max(kCompactFloor, 2 * (kHeaderSize + m_writer->laterSize()));
}

bool Session::wantsSnapshot() const
{
    return m_writer && !m_ended && m_bytes > m_compactAt;
}

// The snapshot is written as the first record of the next generation's file; the file before is
// kept, and receives each record as well, until that one is durable. While the folder cannot be
// opened the records wait in memory: a snapshot then takes the place of the file that never
// opened, so that what waits stays within the compaction's bounds.
void Session::compact(std::string snapshot)
{
    if (!m_writer || m_ended)
        return;
    const std::size_t size = kHeaderSize + recordSize(snapshot.size());
    if (m_bytes <= 2 * size) {
        m_compactAt = std::max(kCompactFloor, 2 * size);
        return;
    }
    std::string start = header();
    appendRecord(start, snapshot);
    if (nextGeneration(std::move(start), {}))
        m_compactAt = std::max(kCompactFloor, 2 * size);
}

// Starts the next generation's file as compact() does, its snapshot still to be made.
void Session::compactLater(std::function<std::string()> make)
{
    if (!m_writer || m_ended)
        return;
    if (!nextGeneration(header(), std::move(make)))
        return;
    m_sizePending = true;
    m_compactAt = std::numeric_limits<std::size_t>::max();
}

// False while the last compaction is not durable yet.
bool Session::nextGeneration(std::string start, Writer::Later later)
{
    const bool unopened = !m_writer->opened();
    if (m_retiring && !unopened)
        return false;
    if (m_retiring) {
        letFinish(std::move(m_writer), false, std::chrono::milliseconds(0));
    } else {
        m_retiring = std::move(m_writer);
        m_retiringFile = m_file;
    }
    startFile(std::move(start), std::move(later));
    m_sizePending = false;
    return true;
}

// The file before a compaction goes once the new one's start is durable and the records since
// are in its medium's memory (removed on the session's thread). Waiting for every record to be
// durable would keep it for as long as commands come faster than the syncs: every record written
// twice, and no compaction more.
void Session::retireIfDurable()
{
    if (!m_retiring || !m_writer->startDurable())
        return;
    if (std::optional<std::string> e = m_retiring->takeError())
        fault(*e);
    letFinish(std::move(m_retiring), false, std::chrono::milliseconds(0));
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->removals.push_back(m_retiringFile);
    m_shared->changed.notify_all();
}

std::optional<std::string> Session::takeError()
{
    for (Writer* w : {m_writer.get(), m_retiring.get()})
        if (w)
            if (std::optional<std::string> e = w->takeError())
                fault(*e);
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_shared->error)
            fault(*std::exchange(m_shared->error, std::nullopt));
    }
    if (m_told || !m_error)
        return std::nullopt;
    m_told = true;
    return std::exchange(m_error, std::nullopt);
}

bool Session::waitDurable(std::chrono::milliseconds limit)
{
    return m_writer && m_writer->waitDurable(limit);
}

void Session::close()
{
    if (m_ended)
        return;
    m_ended = true;
    m_closeUntil = std::chrono::steady_clock::now() + kCloseWait;
    if (!m_writer)
        return;
    m_writer->stopSoon(true);
    const bool closed = m_writer->waitStopped(kCloseWait);
    const std::optional<std::string> error = m_writer->takeError();
    if (error)
        fault(*error);
    const bool whole = closed && m_writer->opened() && !error;
    if (!closed)
        letFinish(std::move(m_writer), true, std::chrono::milliseconds(0));
    if (!m_retiring)
        return;
    // The new file closed with no fault is durable: the one before it goes. Else it is kept,
    // closed, for whoever reads the session next.
    letFinish(std::move(m_retiring), !whole, whole ? std::chrono::milliseconds(0) : kCloseWait);
    if (whole) {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->removals.push_back(m_retiringFile);
        m_shared->changed.notify_all();
    }
}

void Session::crash(std::chrono::milliseconds limit)
{
    if (!m_writer || m_ended)
        return;
    m_ended = true;
    m_closeUntil = std::chrono::steady_clock::now() + kCloseWait;
    m_writer->waitDurable(limit);
    retireIfDurable();
    letFinish(std::move(m_writer), false, kCloseWait);
    letFinish(std::move(m_retiring), false, kCloseWait);
}

// Each session's newest generation that holds records; a file that is no journal is set aside,
// one of a later program, one that a running window holds and one that holds nothing are
// passed over. One that a killed program left is cut to its records.
std::vector<Found> Session::Shared::findEnded(sys::JournalFolder& folder)
{
    std::vector<Found> found;
    std::map<std::string, Known> seen;
    offered.reset();
    // What killed programs wrote into their staging files only goes into their session files
    // first. A session file that cannot take them is read as it stands, the fault told.
    if (std::optional<std::string> fault = folder.mergeStaged()) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!error)
            error = std::move(fault);
    }
    std::map<std::string, std::vector<int>> sessions;
    for (const std::string& name : folder.names(std::string(kSuffix))) {
        const std::optional<FileName> parsed = parseName(name);
        if (parsed && parsed->base != base)
            sessions[parsed->base].push_back(parsed->generation);
    }
    for (auto& [base, generations] : sessions) {
        std::sort(generations.rbegin(), generations.rend());
        Found f;
        bool inUse = false;
        bool read = false;
        for (int generation : generations) {
            const std::string name = fileOf(base, generation);
            if (read) {
                f.olderFiles.push_back(name);
                continue;
            }
            // Read whole and checked before, and no running window's then: a window writes
            // only the file it holds, so one unchanged since holds what it held.
            if (const auto k = known.find(name); k != known.end()) {
                const std::optional<sys::FileStamp> stamp = folder.stamp(name);
                if (stamp && *stamp == k->second.stamp) {
                    read = true;
                    f.ended = k->second.ended;
                    f.something = k->second.something;
                    seen.insert(*k);
                    continue;
                }
            }
            std::optional<sys::FolderFile> file = folder.read(name);
            if (!file)
                continue;
            if (file->inUse) {
                inUse = true;
                break;
            }
            const auto bytes = std::make_shared<const std::string>(std::move(file->bytes));
            Contents contents = readContents(*bytes);
            if (contents.kind == FileKind::NotAJournal) {
                folder.setAside(name);
                continue;
            }
            if (contents.kind != FileKind::Journal || contents.records.empty())
                continue;
            // Only zeros past the records: the room laid out ahead of them.
            std::optional<sys::FileStamp> stamp = file->stamp;
            if (!contents.damaged && contents.end < bytes->size())
                stamp = folder.cut(name, contents.end) ? folder.stamp(name) : std::nullopt;
            read = true;
            f.ended.file = name;
            std::shared_ptr<Tape> rebuilt;
            BesideLines beside;
            std::deque<std::string> store;
            Record last;
            try {
                last = decode(contents.records.back(), store);
            } catch (const std::exception&) {
                // A record whole by its checksum but none this program makes: read as far as it
                // goes below.
                last = StepRecord{};
            }
            if (const auto* end = std::get_if<EndRecord>(&last)) {
                f.ended.time = end->time;
                f.ended.lineCount = end->lineCount;
                f.ended.lastResult = std::string(end->lastResult);
                f.something = !leftNothing(end->lineCount, end->beside);
            } else {
                // The program ended without a word: the state after its last record.
                rebuilt = std::make_shared<Tape>();
                const Tape& tape = *rebuilt;
                const Rebuilt r = rebuild(contents.records, *rebuilt, recalculate);
                std::visit([&](const auto& rec) { f.ended.time = rec.time; }, last);
                f.ended.lineCount = tape.count();
                f.ended.lastResult = std::string(lastResultLine(tape));
                f.something = r.anyRecord && !leftNothing(tape.count(), r.beside);
                beside = r.beside;
            }
            if (!stamp)
                continue;
            seen[name] = Known{*stamp, f.ended, f.something};
            if (f.something && holdWanted.load() && (!offered || offered->time < f.ended.time)) {
                offered = Held{name, *stamp, f.ended.time, {}, {}, std::move(rebuilt), beside};
                if (!offered->tape) {
                    offered->bytes = bytes;
                    offered->records = std::move(contents.records);
                }
            }
        }
        if (!inUse && read)
            found.push_back(std::move(f));
    }
    known = std::move(seen);
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.ended.time > b.ended.time; });
    return found;
}

void Session::Shared::rebuildHeld()
{
    try {
        auto tape = std::make_shared<Tape>();
        const Rebuilt r = rebuild(held->records, *tape, recalculate);
        if (!r.anyRecord)
            return;
        held->tape = std::move(tape);
        held->beside = r.beside;
        held->records = {};
        held->bytes.reset();
    } catch (const std::exception&) {
        // No memory for it: Reopen rebuilds it from the bytes.
    }
}

void Session::Shared::keepRecent(sys::JournalFolder& folder, const std::vector<Found>& found)
{
    const std::int64_t oldest =
        now() - std::chrono::duration_cast<std::chrono::nanoseconds>(kKeptFor).count();
    std::size_t kept = 0;
    for (const Found& f : found) {
        for (const std::string& older : f.olderFiles)
            folder.remove(older);
        if (f.something && f.ended.time >= oldest && kept < kKeptSessions)
            ++kept;
        else
            folder.remove(f.ended.file);
    }
}

std::vector<EndedSession> Session::endedSessions(std::size_t most)
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->listWanted = true;
    m_shared->changed.notify_all();
    std::vector<EndedSession> ended(m_shared->ended.begin(),
                                    m_shared->ended.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                  most, m_shared->ended.size())));
    return ended;
}

void Session::choose(std::string file)
{
    m_chosen = std::move(file);
}

void Session::forgetEnded()
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->forgetWanted = true;
    m_shared->ended.clear();
    m_shared->changed.notify_all();
}

bool Session::waitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    return m_shared->changed.wait_for(lock, limit, [this] { return m_shared->idle(); });
}

// The sessions are listed afresh and the chosen one's file read on the session's thread; the
// tape is rebuilt from its bytes here, as Load builds one from a file.
bool Session::reopen(std::size_t which, Tape& tape, BesideLines& beside)
{
    std::optional<sys::FolderFile> file;
    std::optional<Held> held;
    {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        const std::uint64_t asked = ++m_shared->readAsked;
        m_shared->readWhich = which;
        m_shared->readChosen = std::exchange(m_chosen, {});
        m_shared->changed.notify_all();
        if (!m_shared->changed.wait_for(lock, kReopenWait,
                                        [&] { return m_shared->readDone >= asked; }))
            return false;
        if (m_shared->readDone != asked)
            return false;
        file = std::move(m_shared->readFile);
        m_shared->readFile.reset();
        held = std::move(m_shared->readHeld);
        m_shared->readHeld.reset();
    }
    // Rebuilt by the listing already: a session that has something to reopen.
    if (held && held->tape) {
        tape.appendLinesOf(*held->tape);
        beside = held->beside;
        return true;
    }
    if (!file && !held)
        return false;
    const Rebuilt r = held ? rebuild(held->records, tape, recalculate)
                           : rebuild(readContents(file->bytes).records, tape, recalculate);
    if (!r.anyRecord)
        return false;
    beside = r.beside;
    return true;
}

} // namespace vornel::journal
