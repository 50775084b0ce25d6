#include "core/journal/session.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <system_error>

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

} // namespace

// A session file that was read: its name and what its records hold.
struct Session::Found {
    EndedSession ended;
    std::vector<std::string> olderFiles; // the generations before it
    bool something = false;
};

Session::Session(const std::string& folder, Writer::Options options) : m_options(options)
{
    static std::atomic<int> counter{0};
    m_base = "session-" + std::to_string(now()) + "-" + std::to_string(sys::getpid()) + "-" +
             std::to_string(counter++);
    try {
        m_folder = std::make_unique<sys::JournalFolder>(folder);
    } catch (const std::exception& e) {
        fault(e.what());
        return;
    }
    try {
        keepRecent();
    } catch (const std::exception&) {
        // The sessions of before stay as they were; this one is kept all the same.
    }
    startFile(header());
}

Session::~Session()
{
    close();
}

void Session::fault(const std::string& text)
{
    if (!m_error && !m_told)
        m_error = sentence(text);
}

// The writer creates the file on its own thread, so that a folder that stalls holds up only it.
void Session::startFile(std::string start)
{
    ++m_generation;
    m_file = fileOf(m_base, m_generation);
    m_bytes = start.size();
    sys::JournalFolder* folder = m_folder.get();
    const std::string name = m_file;
    auto created = std::make_shared<bool>(false);
    m_writer = std::make_unique<Writer>(
        [folder, name, created]() -> std::unique_ptr<Medium> {
            if (*created)
                throw std::system_error(EEXIST, std::generic_category());
            sys::FileDescriptor fd = folder->createLocked(name);
            *created = true;
            return folder->medium(std::move(fd));
        },
        std::move(start), m_options);
}

void Session::append(std::string payload)
{
    if (!m_writer || m_ended)
        return;
    retireIfDurable();
    m_bytes += recordSize(payload.size());
    m_writer->append(payload);
    // Until the new file is durable the one before holds every record too: a program killed
    // before the new file's start reached its pages reopens from the one before with nothing
    // lost.
    if (m_retiring)
        m_retiring->append(payload);
}

bool Session::wantsSnapshot() const
{
    return m_writer && !m_ended && m_bytes > m_compactAt;
}

// The snapshot is written as the first record of the next generation's file; the file before is
// kept, and receives each record as well, until that one is durable.
void Session::compact(std::string snapshot)
{
    if (!m_writer || m_ended)
        return;
    const std::size_t size = kHeaderSize + recordSize(snapshot.size());
    if (m_bytes <= 2 * size) {
        m_compactAt = std::max(kCompactFloor, 2 * size);
        return;
    }
    if (m_retiring)
        return; // the last compaction is not durable yet
    std::string start = header();
    appendRecord(start, snapshot);
    m_retiring = std::move(m_writer);
    m_retiringFile = m_file;
    m_compactAt = std::max(kCompactFloor, 2 * size);
    startFile(std::move(start));
}

void Session::retireIfDurable()
{
    if (!m_retiring || !m_writer->waitDurable(std::chrono::milliseconds(0)))
        return;
    m_retiring->abandon();
    if (std::optional<std::string> e = m_retiring->takeError())
        fault(*e);
    m_retiring.reset();
    try {
        m_folder->remove(m_retiringFile);
    } catch (const std::exception& e) {
        fault(e.what());
    }
}

std::optional<std::string> Session::takeError()
{
    for (Writer* w : {m_writer.get(), m_retiring.get()})
        if (w)
            if (std::optional<std::string> e = w->takeError())
                fault(*e);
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
    if (m_writer)
        m_writer->close();
    if (!m_retiring)
        return;
    // The new file closed with no fault is durable: the one before it goes.
    if (std::optional<std::string> e = m_writer->takeError()) {
        fault(*e);
        m_retiring->close();
        return;
    }
    m_retiring->abandon();
    m_retiring.reset();
    try {
        m_folder->remove(m_retiringFile);
    } catch (const std::exception& e) {
        fault(e.what());
    }
}

void Session::crash(std::chrono::milliseconds limit)
{
    if (!m_writer || m_ended)
        return;
    m_ended = true;
    m_writer->waitDurable(limit);
    retireIfDurable();
    m_writer->abandon();
    if (m_retiring)
        m_retiring->abandon();
}

// Each session's newest generation that holds records; a file that is no journal is set aside,
// one of a later program, one that a running window holds and one that holds nothing are
// passed over.
std::vector<Session::Found> Session::findEnded()
{
    std::vector<Found> found;
    if (!m_folder)
        return found;
    std::map<std::string, std::vector<int>> sessions;
    for (const std::string& name : m_folder->names(std::string(kSuffix))) {
        const std::optional<FileName> parsed = parseName(name);
        if (parsed && parsed->base != m_base)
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
            std::optional<sys::FolderFile> file = m_folder->read(name);
            if (!file)
                continue;
            if (file->inUse) {
                inUse = true;
                break;
            }
            const Contents contents = readContents(file->bytes);
            if (contents.kind == FileKind::NotAJournal) {
                m_folder->setAside(name);
                continue;
            }
            if (contents.kind != FileKind::Journal || contents.records.empty())
                continue;
            read = true;
            f.ended.file = name;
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
                Tape tape;
                const Rebuilt r = rebuild(contents.records, tape, recalculate);
                std::visit([&](const auto& rec) { f.ended.time = rec.time; }, last);
                f.ended.lineCount = tape.count();
                f.ended.lastResult = std::string(lastResultLine(tape));
                f.something = r.anyRecord && !leftNothing(tape.count(), r.beside);
            }
        }
        if (!inUse && read)
            found.push_back(std::move(f));
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.ended.time > b.ended.time; });
    return found;
}

void Session::keepRecent()
{
    const std::int64_t oldest =
        now() - std::chrono::duration_cast<std::chrono::nanoseconds>(kKeptFor).count();
    std::size_t kept = 0;
    for (const Found& f : findEnded()) {
        for (const std::string& older : f.olderFiles)
            m_folder->remove(older);
        if (f.something && f.ended.time >= oldest && kept < kKeptSessions)
            ++kept;
        else
            m_folder->remove(f.ended.file);
    }
}

std::vector<EndedSession> Session::endedSessions(std::size_t most)
{
    std::vector<EndedSession> ended;
    try {
        for (Found& f : findEnded())
            if (f.something && ended.size() < most)
                ended.push_back(std::move(f.ended));
    } catch (const std::exception& e) {
        fault(e.what());
    }
    return ended;
}

void Session::forgetEnded()
{
    try {
        for (const Found& f : findEnded()) {
            for (const std::string& older : f.olderFiles)
                m_folder->remove(older);
            m_folder->remove(f.ended.file);
        }
    } catch (const std::exception& e) {
        fault(e.what());
    }
}

bool Session::reopen(std::size_t which, Tape& tape, BesideLines& beside)
{
    const std::vector<EndedSession> ended = endedSessions(which + 1);
    if (which >= ended.size() || !m_folder)
        return false;
    std::optional<sys::FolderFile> file = m_folder->read(ended[which].file);
    if (!file || file->inUse)
        return false;
    const Contents contents = readContents(file->bytes);
    const Rebuilt r = rebuild(contents.records, tape, recalculate);
    if (!r.anyRecord)
        return false;
    beside = r.beside;
    return true;
}

} // namespace vornel::journal
