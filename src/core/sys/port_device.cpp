// Port devices through the POSIX calls, whose errno names the error box's text.
#include "core/sys/port_device.h"

#include <algorithm>
#include <utility>

#include "core/errors.h"
#include "core/sys/file_descriptor.h"
#include "core/sys/posix_compat.h"

#ifndef _WIN32
#include <poll.h>
#endif

namespace vornel::sys {

namespace {
class PortOutput : public PrintOutput {
public:
    PortOutput(FileDescriptor fd, std::chrono::milliseconds stallLimit)
        : m_fd(std::move(fd)), m_stallLimit(stallLimit)
    {
    }
    void setFont(std::string_view, int) override {}
    // The port is open without blocking: when it takes nothing, wait until it can take more,
    // for as long as the stall limit allows since it last took a byte.
    void write(std::string_view bytes) override
    {
        auto stalledSince = std::chrono::steady_clock::now();
        while (!bytes.empty()) {
            const long long n =
                systemWrite(m_fd.get(), bytes.data(), std::min(bytes.size(), kMaxWritePiece));
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                stalledSince = std::chrono::steady_clock::now();
                continue;
            }
            if (n == 0)
                throw FileError(EIO); // a device that takes no more
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                throw FileError(errno);
            const auto waited = std::chrono::steady_clock::now() - stalledSince;
            if (waited >= m_stallLimit)
                throw FileError(ETIMEDOUT);
            waitWritable(
                std::chrono::duration_cast<std::chrono::milliseconds>(m_stallLimit - waited));
        }
    }
    void close() override { m_fd.close(); }

private:
    // Waits until the port reports room, at most a tenth of a second at a time. A device that
    // always reports room (the parallel printer port), or a pipe with less room than the write
    // needs, would have the writes spin: a short pause follows a report of room.
    void waitWritable(std::chrono::milliseconds left)
    {
#ifndef _WIN32
        pollfd p{m_fd.get(), POLLOUT, 0};
        const int slice = static_cast<int>(std::min<long long>(left.count() + 1, 100));
        if (::poll(&p, 1, slice) != 0)
            ::poll(nullptr, 0, 2);
#else
        (void)left;
#endif
    }

    FileDescriptor m_fd;
    std::chrono::milliseconds m_stallLimit;
};
} // namespace

std::unique_ptr<PrintOutput> openPortDevice(const std::string& path, PortOpening opening,
                                            std::chrono::milliseconds stallLimit)
{
    // Without blocking: a FIFO that no one reads gives ENXIO, and a printer that is not ready
    // does not hold the open.
    int flags = O_WRONLY | O_TRUNC | O_NONBLOCK;
    if (opening == PortOpening::CreatedFile)
        flags |= O_CREAT;
    FileDescriptor fd(openRetrying(path, flags, 0666));
    if (!fd.isOpen())
        throw FileError(errno);
    return std::make_unique<PortOutput>(std::move(fd), stallLimit);
}

} // namespace vornel::sys
