// The journal folder held as a file system that stops answering holds it: every call that reaches
// the folder (core/sys/journal_files.h) waits at the gate, on whichever thread makes it, until the
// test opens the gate or lets the folder go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/sys/journal_files.h"

namespace vornel::testing {

class StalledFolder {
public:
    StalledFolder()
    {
        // Held by the threads that wait at the gate, which may wake after the test has gone on.
        sys::setJournalFolderStall([gate = m_gate] {
            std::unique_lock<std::mutex> lock(gate->mutex);
            ++gate->waiting;
            gate->changed.notify_all();
            gate->changed.wait(lock, [&] { return gate->open; });
        });
    }
    ~StalledFolder()
    {
        sys::setJournalFolderStall({});
        answer();
    }
    StalledFolder(const StalledFolder&) = delete;
    StalledFolder& operator=(const StalledFolder&) = delete;

    // The folder answers again.
    void answer()
    {
        const std::lock_guard<std::mutex> lock(m_gate->mutex);
        m_gate->open = true;
        m_gate->changed.notify_all();
    }
    // Whether some thread has reached the folder and waits there.
    bool reached(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_gate->mutex);
        return m_gate->changed.wait_for(lock, limit, [this] { return m_gate->waiting > 0; });
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        int waiting = 0;
        bool open = false;
    };
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

} // namespace vornel::testing
