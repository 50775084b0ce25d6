// Port devices through the POSIX calls, whose errno names the error box's text.
#include "core/port_device.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "core/errors.h"

namespace vornel {

namespace {
// Bytes pass unchanged, so the Windows runtime must not turn LF into CR LF; the descriptor is not
// inherited by programs started later, where the system knows of that.
#ifdef O_BINARY
constexpr int kBinary = O_BINARY;
#else
constexpr int kBinary = 0;
#endif
#ifdef O_CLOEXEC
constexpr int kCloseOnExec = O_CLOEXEC;
#else
constexpr int kCloseOnExec = 0;
#endif

class PortOutput : public PrintOutput {
public:
    explicit PortOutput(int fd) : m_fd(fd) {}
    ~PortOutput() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void setFont(std::string_view, int) override {}
    void write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw FileError(errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void close() override
    {
        if (m_fd < 0)
            return;
        int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            throw FileError(errno);
    }

private:
    int m_fd;
};
} // namespace

std::unique_ptr<PrintOutput> OpenPortDevice(const std::string& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kBinary | kCloseOnExec, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw FileError(errno);
    return std::make_unique<PortOutput>(fd);
}

} // namespace vornel
