// Port devices through the POSIX calls, whose errno names the error box's text.
#include "core/port_device.h"

#include "core/errors.h"
#include "core/posix_compat.h"

namespace vornel {

namespace {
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
            auto n = ::write(m_fd, bytes.data(), static_cast<unsigned>(bytes.size()));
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

std::unique_ptr<PrintOutput> openPortDevice(const std::string& path)
{
    int fd;
    do {
        fd = sys::openFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw FileError(errno);
    return std::make_unique<PortOutput>(fd);
}

} // namespace vornel
