// The POSIX file calls of the core, spelled so that they also build with MinGW-w64 on Windows:
// files are always opened in binary mode, and the calls Windows lacks get their nearest
// equivalent (a flush to disk for fsync; nothing for the owner and the mode bits). Paths are
// UTF-8 everywhere; on Windows the calls take them as UTF-16, so that names in any language
// open, and "/" and "\\" both separate folders. There a path that is not UTF-8 fails as a name
// Windows does not know (errno ENOENT).
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace vornel::sys {
// The system's write of up to `size` bytes: the bytes written, or -1 with errno set. A seam, so
// that a test can give a write that writes nothing or check the pieces of a large buffer.
using WriteCall = long long (*)(int fd, const void* data, std::size_t size);
long long systemWrite(int fd, const void* data, std::size_t size);

// The largest piece one write is given: it fits the count of every system's write (Windows'
// is an unsigned int), so that no piece of a large buffer is cut to nothing.
inline constexpr std::size_t kMaxWritePiece = std::size_t{1} << 30;

// Writes the whole buffer, piece by piece, again after a signal; 0, or -1 with errno set. A
// write that writes nothing (a device that takes no more) ends with EIO instead of trying for
// ever.
int writeAll(int fd, const char* data, std::size_t size, WriteCall write = systemWrite);

// Opens a file in binary mode, not inherited by child processes, again after a signal; the
// descriptor, or -1 with errno set.
int openRetrying(const std::string& path, int flags, int mode = 0);

// The characters that separate the folders of a path.
#ifdef _WIN32
inline constexpr const char* kPathSeparators = "/\\";
#else
inline constexpr const char* kPathSeparators = "/";
#endif

// The folder of a path ("." for a bare name) and its last part.
inline std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of(kPathSeparators);
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}
inline std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace vornel::sys

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <process.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif
// Opens on Windows do not wait for a reader or a device.
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif

namespace vornel::sys {
using FileStatus = struct _stat64;
int statFile(const std::string& path, FileStatus& st);
// The time of the file's last change in nanoseconds, as finely as the system keeps it.
inline long long modifiedAt(const FileStatus& st)
{
    return static_cast<long long>(st.st_mtime) * 1000000000LL;
}
inline int fstatFile(int fd, FileStatus& st)
{
    return ::_fstat64(fd, &st);
}
int removeFile(const std::string& path);
inline int fsync(int fd)
{
    return ::_commit(fd);
}
inline int fchmod(int, unsigned)
{
    return 0;
}
inline int getpid()
{
    return ::_getpid();
}
// Windows has no symbolic links that a save must keep.
inline int resolveLink(const std::string& path, std::string& target)
{
    target = path;
    return 0;
}
bool mayWrite(const std::string& path);
// A rename that replaces an existing file, as POSIX rename does, and is on disk when it returns
// (MoveFileEx with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); errno is set on failure.
int replaceFile(const std::string& from, const std::string& to);
// The rename is on disk with MOVEFILE_WRITE_THROUGH; there is no folder to flush.
inline int syncFolder(const std::string&)
{
    return 0;
}
} // namespace vornel::sys

#else
#include <unistd.h>

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace vornel::sys {
using FileStatus = struct stat;
// The time of the file's last change in nanoseconds, as finely as the system keeps it.
inline long long modifiedAt(const FileStatus& st)
{
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}
inline int statFile(const std::string& path, FileStatus& st)
{
    return ::stat(path.c_str(), &st);
}
inline int fstatFile(int fd, FileStatus& st)
{
    return ::fstat(fd, &st);
}
inline int removeFile(const std::string& path)
{
    return ::unlink(path.c_str());
}
inline int fsync(int fd)
{
    return ::fsync(fd);
}
inline int fchmod(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}
inline int getpid()
{
    return ::getpid();
}
// Through symbolic links, the file that a save writes: the file the last link names, whether it
// exists or not, so that the links stay links; 0, or -1 with errno ELOOP after 40 links.
int resolveLink(const std::string& path, std::string& target);
inline bool mayWrite(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}
inline int replaceFile(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str());
}
// Flushes a folder, so that a rename in it is on disk; 0 where the file system cannot.
int syncFolder(const std::string& folder);
} // namespace vornel::sys
#endif
