// A reader on a FIFO that stands for a printer port: it opens the FIFO before the print, shrinks
// the pipe to one page, lets the print fill it and then goes away, as a printer switched off in
// the middle of a print does. The print is then blocked in a write that can only fail. The
// pipe counts as full when no line of the print would fit into what is left of it (a write
// shorter than a page goes in whole or not at all).
#pragma once

#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace vornel::testing {

class VanishingReader {
public:
    static constexpr int kPipeSize = 4096;
    static constexpr int kLongestWrite = 256;

    explicit VanishingReader(const std::string& fifo)
    {
        m_fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            throw std::runtime_error("cannot open the FIFO for reading");
        ::fcntl(m_fd, F_SETPIPE_SZ, kPipeSize);
        m_thread = std::thread([this] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            int queued = 0;
            while (std::chrono::steady_clock::now() < end) {
                if (::ioctl(m_fd, FIONREAD, &queued) == 0 && queued >= kPipeSize - kLongestWrite)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            m_filled = queued >= kPipeSize - kLongestWrite;
            ::close(m_fd);
        });
    }
    ~VanishingReader()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Whether the print filled the pipe before the reader went away.
    bool filled()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_filled;
    }

private:
    int m_fd = -1;
    bool m_filled = false;
    std::thread m_thread;
};

} // namespace vornel::testing
