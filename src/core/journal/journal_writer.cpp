#include "core/journal/journal_writer.h"

#include <algorithm>
#include <cstring>

#include "core/journal/record_format.h"

namespace vornel::journal {

namespace {
// How often the writer's thread looks for work when nobody woke it: a wake that was missed, or
// a fault to try again.
constexpr std::chrono::milliseconds kPoll{250};
// A page of memory: the room laid out is touched once a page, so that the window's thread never
// waits for the system to find a page.
constexpr std::size_t kPage = 4096;
} // namespace

Writer::Writer(Opener open, std::string start, Options options, Later later)
    : m_open(std::move(open)), m_later(std::move(later)), m_laterAt(start.size()),
      m_options(options), m_waiting(std::move(start))
{
    if (!m_later)
        m_startEnd.store(m_laterAt, std::memory_order_release);
    m_thread = std::thread([this] { run(); });
}

Writer::~Writer()
{
    stopSoon(true);
    join();
}

void Writer::close()
{
    stop(true);
}

void Writer::abandon()
{
    stop(false);
}

void Writer::stop(bool write)
{
    stopSoon(write);
    join();
}

void Writer::stopSoon(bool write)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        m_stopping = true;
        m_writeAtStop = write;
    }
    m_wake.notify_one();
}

void Writer::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool Writer::waitStopped(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_durableChanged.wait_for(lock, limit, [this] { return stopped(); });
}

void Writer::append(std::string_view payload)
{
    const std::size_t size = recordSize(payload.size());
    if (!m_queueing.load(std::memory_order_acquire)) {
        const std::size_t at = m_end.load(std::memory_order_relaxed);
        if (size <= m_ready.load(std::memory_order_acquire) - at) {
            const std::size_t inChunk = m_chunk - at % m_chunk;
            if (size <= inChunk) {
                writeRecord(m_chunks[at / m_chunk].load(std::memory_order_relaxed) + at % m_chunk,
                            payload);
            } else {
                std::string record;
                appendRecord(record, payload);
                copyInto(at, record);
            }
            m_end.store(at + size, std::memory_order_release);
            if (!m_wakeAsked.exchange(true, std::memory_order_acq_rel))
                m_wake.notify_one();
            return;
        }
    }
    {
        // Set under the lock, so that the writer's thread, which clears it under the lock once
        // nothing waits, cannot clear it between here and the record's joining the queue.
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        m_queueing.store(true, std::memory_order_release);
        appendRecord(m_waiting, payload);
    }
    m_wakeAsked.store(true, std::memory_order_release);
    m_wake.notify_one();
}

// Across the chunks that hold [at, at + bytes.size()), all laid out.
void Writer::copyInto(std::size_t at, std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t offset = at % m_chunk;
        const std::size_t n = std::min(bytes.size(), m_chunk - offset);
        std::memcpy(m_chunks[at / m_chunk].load(std::memory_order_relaxed) + offset, bytes.data(),
                    n);
        bytes.remove_prefix(n);
        at += n;
    }
}

std::optional<std::string> Writer::takeError()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<std::string> error = std::move(m_error);
    m_error.reset();
    return error;
}

bool Writer::waitDurable(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wakeAsked.store(true, std::memory_order_release);
    m_wake.notify_one();
    return m_durableChanged.wait_for(lock, limit, [this] {
        return m_waiting.empty() && !m_queueing.load(std::memory_order_acquire) &&
               m_durable.load(std::memory_order_acquire) == m_end.load(std::memory_order_acquire);
    });
}

// With the lock held.
void Writer::fault(const std::exception& e)
{
    if (!m_error)
        m_error = e.what();
}

void Writer::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The file is opened and its room laid out at once, so that the window's first records go
    // straight into its pages: a record that waits in memory is lost to a kill.
    work(lock);
    while (true) {
        m_wake.wait_for(lock, kPoll, [this] {
            return m_stopping || m_wakeAsked.load(std::memory_order_acquire);
        });
        if (m_stopping)
            break;
        // Records that come together are made durable together; records that wait in memory
        // are written into the file first, at once.
        if (m_wakeAsked.load(std::memory_order_acquire) &&
            !m_queueing.load(std::memory_order_acquire))
            m_wake.wait_for(lock, m_options.gather, [this] { return m_stopping; });
        if (m_stopping)
            break;
        m_wakeAsked.store(false, std::memory_order_release);
        work(lock);
    }
    if (m_writeAtStop)
        finish(lock);
    m_medium.reset();
    m_stopped.store(true, std::memory_order_release);
    m_durableChanged.notify_all();
}

// Until it is made nothing is written: the records appended meanwhile wait behind it. One that
// cannot be made (no memory for it) is tried again at the next round.
void Writer::makeLater(std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    std::string record;
    try {
        appendRecord(record, m_later());
    } catch (const std::exception& e) {
        lock.lock();
        fault(e);
        return;
    }
    lock.lock();
    m_waiting.insert(m_laterAt, record);
    m_later = nullptr;
    m_laterSize.store(record.size(), std::memory_order_release);
    m_startEnd.store(m_laterAt + record.size(), std::memory_order_release);
}

void Writer::work(std::unique_lock<std::mutex>& lock)
{
    if (m_later) {
        makeLater(lock);
        if (m_later)
            return;
    }
    if (!m_medium) {
        lock.unlock();
        try {
            std::unique_ptr<Medium> medium = m_open();
            if (m_options.wrap)
                medium = m_options.wrap(std::move(medium));
            lock.lock();
            m_medium = std::move(medium);
            m_chunk = m_medium->chunkSize();
            m_opened.store(true, std::memory_order_release);
        } catch (const std::exception& e) {
            lock.lock();
            fault(e);
            return;
        }
    }
    writeWaiting(lock);
    const std::size_t end = m_end.load(std::memory_order_acquire);
    lock.unlock();
    layOut(end + m_options.ahead);
    lock.lock();
    syncWritten(lock);
}

// Lays out the file up to at least `until` bytes; false when the disk refused (the fault is
// kept). Called without the lock.
bool Writer::layOut(std::size_t until)
{
    std::size_t ready = m_ready.load(std::memory_order_relaxed);
    while (ready < until) {
        const std::size_t chunk = ready / m_chunk;
        if (chunk >= kMaxChunks) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            fault(std::length_error("The journal is full"));
            return false;
        }
        try {
            char* memory = m_medium->map(ready, m_chunk);
            for (std::size_t page = 0; page < m_chunk; page += kPage)
                *static_cast<volatile char*>(memory + page) = memory[page];
            m_chunks[chunk].store(memory, std::memory_order_relaxed);
            ready += m_chunk;
            m_ready.store(ready, std::memory_order_release);
        } catch (const std::exception& e) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            fault(e);
            return false;
        }
    }
    return true;
}

// Writes the records that wait in memory, in order, as far as the room laid out allows; once
// none waits, the window's thread writes its records itself again.
void Writer::writeWaiting(std::unique_lock<std::mutex>& lock)
{
    while (!m_waiting.empty()) {
        std::string records;
        records.swap(m_waiting);
        const std::size_t at = m_end.load(std::memory_order_relaxed);
        lock.unlock();
        const bool room = layOut(at + records.size() + m_options.ahead) ||
                          m_ready.load(std::memory_order_relaxed) >= at + records.size();
        if (room)
            copyInto(at, records);
        lock.lock();
        if (!room) {
            // Kept, in front of what came since, for the next try.
            records += m_waiting;
            m_waiting.swap(records);
            return;
        }
        m_end.store(at + records.size(), std::memory_order_release);
    }
    m_queueing.store(false, std::memory_order_release);
}

// A sync writes the file's pages back, and the system then guards them against writing again:
// the next store into one is a write fault, which a file system meets by starting a transaction
// of its own journal, and so may wait for the disk. This thread takes that fault for the page
// that the next record goes into and the one after it, by a store that changes no byte, so that
// the window's thread finds them writable. An atomic add of nothing, because the window's thread
// may be writing a record into the same page at that moment. Pages written back by others (the
// system's own writeback, a sync of the whole disk, a freeze) are not covered.
void Writer::guardOff(std::size_t end)
{
    const std::size_t ready = m_ready.load(std::memory_order_relaxed);
    for (std::size_t page = end - end % kPage, n = 0; n < 2 && page < ready; page += kPage, ++n) {
        char* memory = m_chunks[page / m_chunk].load(std::memory_order_relaxed) + page % m_chunk;
        std::atomic_ref<char>(*memory).fetch_add(0, std::memory_order_relaxed);
    }
}

void Writer::syncWritten(std::unique_lock<std::mutex>& lock)
{
    const std::size_t from = m_durable.load(std::memory_order_relaxed);
    const std::size_t to = m_end.load(std::memory_order_acquire);
    if (to > from) {
        lock.unlock();
        try {
            m_medium->sync(from, to);
            guardOff(to);
            lock.lock();
            m_durable.store(to, std::memory_order_release);
        } catch (const std::exception& e) {
            lock.lock();
            fault(e);
        }
    }
    m_durableChanged.notify_all();
}

void Writer::finish(std::unique_lock<std::mutex>& lock)
{
    work(lock);
    if (!m_medium || !m_waiting.empty())
        return;
    lock.unlock();
    try {
        m_medium->finish(m_end.load(std::memory_order_acquire));
        lock.lock();
    } catch (const std::exception& e) {
        lock.lock();
        fault(e);
    }
    m_durableChanged.notify_all();
}

} // namespace vornel::journal
