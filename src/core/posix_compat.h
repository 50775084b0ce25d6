// The POSIX file calls of the core, spelled so that they also build with MinGW-w64 on Windows:
// files are always opened in binary mode, and the calls Windows lacks get their nearest
// equivalent (a flush to disk for fsync; nothing for the owner and the mode bits).
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif

namespace vornel::sys {
inline int fsync(int fd) { return ::_commit(fd); }
inline int fchmod(int, unsigned) { return 0; }
inline int fchown(int, long, long) { return 0; }
} // namespace vornel::sys

#else
#include <unistd.h>

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace vornel::sys {
inline int fsync(int fd) { return ::fsync(fd); }
inline int fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
inline int fchown(int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); }
} // namespace vornel::sys
#endif
