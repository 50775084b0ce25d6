// The POSIX file calls of the core, spelled so that they also build with MinGW-w64 on Windows:
// files are always opened in binary mode, and the calls Windows lacks get their nearest
// equivalent (a flush to disk for fsync; nothing for the owner and the mode bits).
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace vornel::sys {
// The characters that separate the folders of a path.
#ifdef _WIN32
inline constexpr const char* kPathSeparators = "/\\";
#else
inline constexpr const char* kPathSeparators = "/";
#endif
} // namespace vornel::sys

#include <cstdio>

// Paths are UTF-8 everywhere; on Windows the calls take them as UTF-16, so that names in any
// language open, and "/" and "\\" both separate folders.
#ifdef _WIN32
#include <io.h>
#include <process.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif

namespace vornel::sys {
using FileStatus = struct _stat64;
// A path that is not UTF-8 fails as a name Windows does not know (errno ENOENT).
int openFile(const std::string& path, int flags, int mode = 0);
int statFile(const std::string& path, FileStatus& st);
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
inline std::string resolveLink(const std::string& path)
{
    return path;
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
inline int openFile(const std::string& path, int flags, int mode = 0)
{
    return ::open(path.c_str(), flags, mode);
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
std::string resolveLink(const std::string& path);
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
