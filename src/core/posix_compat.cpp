// The POSIX side of the portable file calls that need more than one call.
#include "core/posix_compat.h"

#ifndef _WIN32
#include <climits>
#include <cstdlib>

namespace vornel::sys {

// Through a symbolic link, the file it points to, so that a save keeps the link a link.
std::string resolveLink(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string r(real);
            std::free(real);
            return r;
        }
    }
    return path;
}

// A file system that cannot flush a folder says so with EINVAL (or EROFS); the rename stands.
int syncFolder(const std::string& folder)
{
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    int rc = ::fsync(dir);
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
