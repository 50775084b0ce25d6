// Port devices through the POSIX calls, whose errno names the error box's text.
#include "core/port_device.h"

#include "core/errors.h"
#include "core/posix_compat.h"

namespace vornel {

namespace {
// Owns the descriptor it is given. m_fd is -1 once close() has run, which makes a second close()
// do nothing.
class PortOutput : public PrintOutput {
public:
    explicit PortOutput(int fd) : m_fd(fd) {}
    ~PortOutput() override
    {
        // A destructor must not throw, so a failed close is dropped here; only close() reports
        // one.
        if (m_fd >= 0)
            sys::closeOnce(m_fd);
    }
    void setFont(std::string_view, int) override {}
    void write(std::string_view bytes) override
    {
        if (sys::writeAll(m_fd, bytes.data(), bytes.size()) != 0)
            throw FileError(errno);
    }
    void close() override
    {
        if (m_fd < 0)
            return;
        int fd = m_fd;
        // Cleared before the close, so that after a throw the destructor does not close the same
        // number again.
        m_fd = -1;
        if (sys::closeOnce(fd) != 0)
            throw FileError(errno);
    }

private:
    int m_fd;
};
} // namespace

std::unique_ptr<PrintOutput> openPortDevice(const std::string& path)
{
    int fd = sys::openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        throw FileError(errno);
    return std::make_unique<PortOutput>(fd);
}

} // namespace vornel
