// The portable file calls that need more than one call: the whole write and the open; on Windows
// the UTF-8 paths turned into UTF-16 for the system, elsewhere the symbolic links and the folder
// flush of a save.
#include "core/sys/posix_compat.h"

#include <algorithm>

#include "core/sys/file_descriptor.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vornel::sys {

#ifdef _WIN32
namespace {
// The UTF-16 path; false, with errno ENOENT, when the bytes are not UTF-8 (a name that Windows
// does not know).
bool widePath(const std::string& path, std::wstring& wide)
{
    wide.clear();
    // MultiByteToWideChar fails on a length of zero, so an empty path is passed on as an empty
    // name, for the system call itself to refuse.
    if (path.empty())
        return true;
    const int size = static_cast<int>(path.size());
    // Called without a buffer, this only counts the UTF-16 units. The flag makes malformed bytes
    // fail instead of turning into replacement characters, which would name another file.
    const int n =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (n > 0) {
        wide.resize(static_cast<std::size_t>(n));
        if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(),
                                  n) == n)
            return true;
    }
    errno = ENOENT;
    return false;
}
} // namespace

int statFile(const std::string& path, FileStatus& st)
{
    std::wstring wide;
    if (!widePath(path, wide))
        return -1;
    return ::_wstat64(wide.c_str(), &st);
}

int removeFile(const std::string& path)
{
    std::wstring wide;
    if (!widePath(path, wide))
        return -1;
    return ::_wunlink(wide.c_str());
}

bool mayWrite(const std::string& path)
{
    std::wstring wide;
    if (!widePath(path, wide))
        return false;
    return ::_waccess(wide.c_str(), 2) == 0;
}

int replaceFile(const std::string& from, const std::string& to)
{
    // Both names are converted before the move, so a bad one leaves both files untouched.
    std::wstring wideFrom;
    if (!widePath(from, wideFrom))
        return -1;
    std::wstring wideTo;
    if (!widePath(to, wideTo))
        return -1;
    if (::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    // MoveFileExW reports through GetLastError and not errno, so the usual causes are translated
    // for callers that read errno; the rest become EIO.
    const DWORD e = ::GetLastError();
    errno = e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION ? EACCES
            : e == ERROR_PATH_NOT_FOUND || e == ERROR_FILE_NOT_FOUND ? ENOENT
            : e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL    ? ENOSPC
                                                                     : EIO;
    return -1;
}
#endif

long long systemWrite(int fd, const void* data, std::size_t size)
{
#ifdef _WIN32
    // Limited before the cast: 4 GiB as a 32-bit unsigned would be 0.
    return ::_write(fd, data, static_cast<unsigned>(std::min(size, kMaxWritePiece)));
#else
    return ::write(fd, data, size);
#endif
}

int writeAll(int fd, const char* data, std::size_t size, WriteCall write)
{
    while (size > 0) {
        // A 2.5 GiB buffer goes out as 1, 1 and 0.5 GiB when each write is taken whole; after a
        // shorter one the next starts at the first byte not taken.
        const long long n = write(fd, data, std::min(size, kMaxWritePiece));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0) {
            // A write that returns 0 sets no errno, so the caller would read a stale one.
            errno = EIO;
            return -1;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int openRetrying(const std::string& path, int flags, int mode)
{
#ifdef _WIN32
    std::wstring wide;
    if (!widePath(path, wide))
        return -1;
#endif
    int fd;
    do {
#ifdef _WIN32
        fd = ::_wopen(wide.c_str(), flags | O_BINARY | O_CLOEXEC, mode);
#else
        fd = ::open(path.c_str(), flags | O_BINARY | O_CLOEXEC, mode);
#endif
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
    // Round n looks at the path after n links: a chain of 40 still ends at its file in the last
    // round, one of 41 fails.
    for (int links = 0; links <= 40; ++links) {
        struct stat st;
        // A failing lstat ends the walk too, which lets a link to a file not yet made resolve to
        // that file's name.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = p;
            return 0;
        }
        // Some file systems, such as /proc, give a link's size as 0; PATH_MAX then stands in.
        std::string named(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1,
                          '\0');
        const ssize_t n = ::readlink(p.c_str(), named.data(), named.size());
        if (n < 0)
            return -1;
        named.resize(static_cast<std::size_t>(n));
        // A relative link counts from the folder it lies in: /a/b/l naming ../c becomes /a/b/../c.
        p = !named.empty() && named[0] == '/' ? named : folderOf(p) + "/" + named;
    }
    errno = ELOOP;
    return -1;
}

// A file system that cannot flush a folder says so with EINVAL (or EROFS); the rename stands.
int syncFolder(const std::string& folder)
{
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.isOpen())
        return 0;
    int rc = ::fsync(dir.get());
    // Kept at once, since closing the folder may change errno.
    int e = errno;
    dir.closeQuietly();
    if (rc != 0 && e != EINVAL && e != EROFS) {
        errno = e;
        return -1;
    }
    return 0;
}

} // namespace vornel::sys
#endif
