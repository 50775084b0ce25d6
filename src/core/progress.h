// A command's report of its progress to the platform's Progress, and the stop the user asks
// for. A report asks the platform only every `stride` units, so that the loop that reports costs
// one comparison a unit and work shorter than a stride never shows anything. When the user
// stops the work, the report throws CommandCancelled: the command unwinds and puts back what it
// had changed, and the handler's seam ends it quietly, with no error box.
#pragma once

#include <cstdint>

#include "core/platform.h"

namespace vornel {

// How often the commands ask: every so many lines read or written, amounts keyed, bytes read.
inline constexpr std::uint64_t kProgressLines = 16384;
inline constexpr std::uint64_t kProgressAmounts = 2048;
inline constexpr std::uint64_t kProgressBytes = 1 << 19;
// A printer takes far longer for a row than a file for a line.
inline constexpr std::uint64_t kProgressPrintedRows = 256;

// Thrown when the user stops a long command; no error, so no std::exception.
struct CommandCancelled {};

class ProgressReport {
public:
    ProgressReport(Progress* progress, std::uint64_t total, std::uint64_t stride)
        : m_progress(progress), m_stride(stride), m_next(stride)
    {
        if (m_progress)
            m_progress->start(total);
    }
    ~ProgressReport()
    {
        if (m_progress)
            m_progress->finish();
    }
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;

    // `done` units are done; throws CommandCancelled when the user has stopped the work.
    void at(std::uint64_t done)
    {
        if (m_progress && done >= m_next)
            ask(done);
    }

private:
    void ask(std::uint64_t done)
    {
        m_next = done + m_stride;
        if (!m_progress->advance(done))
            throw CommandCancelled{};
    }

    Progress* m_progress;
    std::uint64_t m_stride;
    std::uint64_t m_next;
};

} // namespace vornel
