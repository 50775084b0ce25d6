// The writer of one session's journal. The window's thread hands it each record and goes on at
// once: the record is copied into the medium's memory (the pages of a staging file in memory, or
// of the journal's file itself), which the system holds from that moment, so that a program
// killed right after a command has the command in its journal. A thread
// of the writer's own makes those pages durable (the system's sync) within a second of the first
// record not yet durable, lays out the file ahead of the records, and meets every fault of the
// disk, so that a full, slow or stalled disk never holds up the window. When the room laid out
// ahead is used up (the disk stalls, or one record is larger than the room), records wait in
// memory, in order, until the writer's thread has written them.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vornel::journal {

// Where a journal's bytes go: a file, reached through memory that stands for parts of it. Only
// the writer's thread calls it. Each call throws std::system_error (or another std::exception)
// when the system refuses; the writer then reports the error and tries again later.
class Medium {
public:
    virtual ~Medium() = default;
    // The file's bytes [offset, offset + length) as memory that stays valid until finish(), the
    // file made at least that long and its room reserved on the disk, so that no later write
    // into that memory can fail for want of space. `offset` and `length` are multiples of
    // chunkSize().
    virtual char* map(std::size_t offset, std::size_t length) = 0;
    // Makes the bytes [from, to) durable, with what the file system needs to find them.
    virtual void sync(std::size_t from, std::size_t to) = 0;
    // Lets go of the memory, cuts the file to `length` bytes and makes it durable.
    virtual void finish(std::size_t length) = 0;
    // The size of the parts that map() takes.
    virtual std::size_t chunkSize() const = 0;
};

class Writer {
public:
    struct Options {
        // How long the writer waits for more records before it makes them durable.
        std::chrono::milliseconds gather{100};
        // How much room it lays out ahead of the records.
        std::size_t ahead = std::size_t{1} << 20;
        // Wraps the medium once it is opened; none by default (a test watches the syncs so).
        std::function<std::unique_ptr<Medium>(std::unique_ptr<Medium>)> wrap;
    };

    // Opens the medium with `open` on the writer's own thread, so that a folder that stalls
    // holds up only that thread, and writes `start` (the header, and for a compacted journal the
    // snapshot) at the beginning of the file, before the records.
    // With `later`, the payload of the first record after `start` is made by `later` on the
    // writer's thread, before anything is written (a snapshot too large to make on the window's
    // thread); the records appended meanwhile follow it.
    using Opener = std::function<std::unique_ptr<Medium>()>;
    using Later = std::function<std::string()>;
    Writer(Opener open, std::string start, Options options, Later later = {});
    Writer(Opener open, std::string start) : Writer(std::move(open), std::move(start), Options{}) {}
    // Writes what waits, makes it durable and cuts the file to its records.
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Adds the record of `payload`. Never waits for the disk.
    void append(std::string_view payload);

    // The first fault that the writer met since the last call, as the system's text ("No space
    // left on device"); none when there was none.
    std::optional<std::string> takeError();

    // Waits up to `limit` for every record appended so far to be durable; whether they are.
    bool waitDurable(std::chrono::milliseconds limit);
    // Whether every record appended so far is durable, asked without waiting, taking no lock
    // and waking nothing: cheap enough to ask at every record.
    bool allDurable() const
    {
        return !m_queueing.load(std::memory_order_acquire) &&
               m_durable.load(std::memory_order_acquire) == m_end.load(std::memory_order_acquire);
    }
    // Whether the start (and the record that `later` made) is durable and every record appended
    // so far is in the medium's memory (the staging file's or the file's pages), none waiting in
    // the writer's: what a program killed now leaves holds them all. Asked as allDurable() is;
    // unlike it, true while records keep coming.
    bool startDurable() const
    {
        return !m_queueing.load(std::memory_order_acquire) &&
               m_durable.load(std::memory_order_acquire) >=
                   m_startEnd.load(std::memory_order_acquire);
    }

    // The bytes of the record that `later` made, once it is made; 0 before.
    std::size_t laterSize() const { return m_laterSize.load(std::memory_order_acquire); }

    // The bytes of the file that its records take.
    std::size_t end() const { return m_end.load(std::memory_order_acquire); }

    // Writes what waits, makes it durable and cuts the file; the writer takes no more records.
    void close();
    // Stops at once, writing nothing more and cutting nothing: what a killed program leaves.
    // Records that still wait in memory are lost with it, as they would be.
    void abandon();
    // As close() (`write`) or abandon(), without waiting for the writer's thread, which may be
    // held up by the disk: stopped() tells when it is done.
    void stopSoon(bool write);
    // Waits up to `limit` for the writer's thread to end after stopSoon(); whether it has.
    bool waitStopped(std::chrono::milliseconds limit);
    bool stopped() const { return m_stopped.load(std::memory_order_acquire); }
    // Whether the writer's thread has opened the file (nothing is on the disk before).
    bool opened() const { return m_opened.load(std::memory_order_acquire); }

private:
    static constexpr std::size_t kMaxChunks = 4096;

    void run();
    void work(std::unique_lock<std::mutex>& lock);
    void copyInto(std::size_t at, std::string_view bytes);
    bool layOut(std::size_t until);
    void writeWaiting(std::unique_lock<std::mutex>& lock);
    void syncWritten(std::unique_lock<std::mutex>& lock);
    void guardOff(std::size_t end);
    void finish(std::unique_lock<std::mutex>& lock);
    void fault(const std::exception& e);
    void stop(bool write);
    void join();

    void makeLater(std::unique_lock<std::mutex>& lock);

    Opener m_open;
    Later m_later;
    std::size_t m_laterAt = 0; // where its record goes in m_waiting
    std::atomic<std::size_t> m_laterSize{0};
    // The end of the start and of the record that `later` made; none before it is made.
    std::atomic<std::size_t> m_startEnd{std::numeric_limits<std::size_t>::max()};
    std::unique_ptr<Medium> m_medium; // the writer's thread's alone
    Options m_options;
    std::size_t m_chunk = 0;
    // The memory of each chunk of the file that is laid out; set by the writer's thread before
    // m_ready passes it.
    std::array<std::atomic<char*>, kMaxChunks> m_chunks{};
    // The bytes of the file laid out, from the start.
    std::atomic<std::size_t> m_ready{0};
    // Where the next record goes; the window's thread moves it while no record waits, the
    // writer's thread while some do.
    std::atomic<std::size_t> m_end{0};
    // The bytes that are durable.
    std::atomic<std::size_t> m_durable{0};
    // Records wait in memory (m_waiting) while this is set: set by the window's thread, cleared
    // by the writer's thread once it has written every waiting record.
    std::atomic<bool> m_queueing{true};
    std::atomic<bool> m_wakeAsked{false};
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_stopped{false};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_durableChanged; // and the thread's end
    std::string m_waiting;                    // whole records, in order
    std::optional<std::string> m_error;
    bool m_stopping = false;
    bool m_writeAtStop = true;
    bool m_closed = false;
    std::thread m_thread;
};

} // namespace vornel::journal
