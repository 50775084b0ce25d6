// The single close of a descriptor.
#include "core/sys/file_descriptor.h"

#include <cerrno>

#include "core/errors.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vornel::sys {

namespace {
// 0, or -1 with errno set; an interrupted close counts as done.
int closeOnce(int fd)
{
    if (::close(fd) == 0 || errno == EINTR)
        return 0;
    return -1;
}
} // namespace

void FileDescriptor::close()
{
    if (m_fd < 0)
        return;
    if (closeOnce(std::exchange(m_fd, -1)) != 0)
        throw FileError(errno);
}

void FileDescriptor::closeQuietly() noexcept
{
    if (m_fd >= 0)
        closeOnce(std::exchange(m_fd, -1));
}

} // namespace vornel::sys
