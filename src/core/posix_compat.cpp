// The POSIX side of the portable file calls that need more than one call.
#include "core/posix_compat.h"

#include <algorithm>

namespace vornel::sys {

long long systemWrite(int fd, const void* data, std::size_t size)
{
#ifdef _WIN32
    return ::_write(fd, data, static_cast<unsigned>(std::min(size, kMaxWritePiece)));
#else
    return ::write(fd, data, size);
#endif
}

// Returns 0 once every byte is taken, else -1 with errno set, when part may already be written.
// After a short write the rest is tried again: of 10 bytes with 4 taken, the next call gets the
// last 6.
int writeAll(int fd, const char* data, std::size_t size, WriteCall write)
{
    while (size > 0) {
        const long long n = write(fd, data, std::min(size, kMaxWritePiece));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // Taking nothing sets no errno and could repeat this loop forever, so it becomes EIO.
        if (n == 0) {
            errno = EIO;
            return -1;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int closeOnce(int fd)
{
    if (::close(fd) == 0 || errno == EINTR)
        return 0;
    return -1;
}

int openRetrying(const std::string& path, int flags, int mode)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_BINARY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace vornel::sys

#ifndef _WIN32
#include <climits>
#include <cstdlib>

namespace vornel::sys {

int resolveLink(const std::string& path, std::string& target)
{
    std::string p = path;
    // A chain of 40 links still resolves, as the 41st pass finds its end; a longer one or a cycle
    // gives ELOOP.
    for (int links = 0; links <= 40; ++links) {
        struct stat st;
        // A failing lstat also ends the walk with success, so a link to a missing file yields that
        // file's name.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = p;
            return 0;
        }
        std::string named(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1,
                          '\0');
        const ssize_t n = ::readlink(p.c_str(), named.data(), named.size());
        if (n < 0)
            return -1;
        named.resize(static_cast<std::size_t>(n));
        // A relative name counts from the link's own folder, not from the working folder.
        p = !named.empty() && named[0] == '/' ? named : folderOf(p) + "/" + named;
    }
    errno = ELOOP;
    return -1;
}

// A file system that cannot flush a folder says so with EINVAL (or EROFS); the rename stands.
int syncFolder(const std::string& folder)
{
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    int rc = ::fsync(dir);
    // Kept because the close below may overwrite errno.
    int e = errno;
    ::close(dir);
    if (rc != 0 && e != EINVAL && e != EROFS) {
        errno = e;
        return -1;
    }
    return 0;
}

} // namespace vornel::sys
#endif
