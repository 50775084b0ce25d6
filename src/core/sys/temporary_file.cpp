// The save's temporary file through the system's calls: O_TMPFILE and linkat on Linux, a named
// file created 0600 elsewhere, and the lock that tells a running save's file from a stale one.
#include "core/sys/temporary_file.h"

#include <filesystem>
#include <random>

#include "core/errors.h"
#include "core/sys/posix_compat.h"

#ifndef _WIN32
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vornel::sys {

namespace {

constexpr const char* kMarker = ".vornel-";
constexpr std::size_t kRandomLetters = 8;
// The target's name is cut so that the temporary name stays within a file name's limit.
constexpr std::size_t kNameKept = 200;

std::string temporaryPath(const std::string& folder, const std::string& name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Seeded for each name: a process forked after an earlier save must not repeat its names.
    std::random_device seed;
    std::mt19937_64 rng((static_cast<std::uint64_t>(seed()) << 32) ^ seed() ^
                        static_cast<std::uint64_t>(getpid()));
    std::string t = folder == "/" ? "/" : folder + "/";
    t += '.';
    t += name.substr(0, kNameKept);
    t += kMarker;
    for (std::size_t i = 0; i < kRandomLetters; ++i)
        t += letters[rng() % (sizeof letters - 1)];
    return t;
}

#ifndef _WIN32
// Whether `fd` is still the file at `path`: a stale-file cleanup may have removed the name
// between its creation and the lock.
bool stillNamed(int fd, const std::string& path)
{
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && a.st_nlink > 0 && ::lstat(path.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#endif

} // namespace

bool isTemporaryOf(const std::string& entry, const std::string& targetName)
{
    // Built up piece by piece: GCC 12 at -O3 takes "." + a string for an overlapping copy
    // (-Wrestrict) where there is none.
    std::string prefix = ".";
    prefix += targetName.substr(0, kNameKept);
    prefix += kMarker;
    if (entry.size() != prefix.size() + kRandomLetters ||
        entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

int removeStaleTemporaries(const std::string& target)
{
    const std::string folder = folderOf(target);
    const std::string name = nameOf(target);
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (!isTemporaryOf(entry, name))
            continue;
        const std::string path = (folder == "/" ? "/" : folder + "/") + entry;
#ifndef _WIN32
        // Only a file of this user that no save holds locked; the name must still be that file
        // when it goes.
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.isOpen())
            continue;
        struct stat st;
        if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && stillNamed(fd.get(), path) &&
            ::unlink(path.c_str()) == 0)
            ++removed;
#else
        // A file that a running save has open cannot be removed on Windows.
        if (::_unlink(path.c_str()) == 0)
            ++removed;
#endif
    }
    return removed;
}

TemporaryFile::TemporaryFile(const std::string& target, TemporaryKind kind)
    : m_target(target), m_folder(folderOf(target))
{
    removeStaleTemporaries(target);
#if defined(__linux__) && defined(O_TMPFILE)
    // The unnamed file is named through /proc/self/fd when it is complete (linkat with
    // AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH); without /proc it is a named one.
    if (kind == TemporaryKind::Unnamed && ::access("/proc/self/fd", X_OK) == 0) {
        m_fd = FileDescriptor(openRetrying(m_folder, O_TMPFILE | O_WRONLY, 0600));
        if (m_fd.isOpen()) {
            ::flock(m_fd.get(), LOCK_EX);
            m_unnamed = true;
            return;
        }
        // A file system without O_TMPFILE says EOPNOTSUPP; a kernel without it, EISDIR.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw openError(target, errno);
    }
#else
    (void)kind;
#endif
    createNamed();
}

void TemporaryFile::createNamed()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = temporaryPath(m_folder, nameOf(m_target));
        FileDescriptor fd(openRetrying(path, O_WRONLY | O_CREAT | O_EXCL, 0600));
        if (!fd.isOpen()) {
            if (errno == EEXIST)
                continue;
            throw openError(m_target, errno);
        }
#ifndef _WIN32
        // A cleanup holds the lock only for a moment; a file it removed before the lock was
        // taken is given up for a new one.
        ::flock(fd.get(), LOCK_EX);
        if (!stillNamed(fd.get(), path))
            continue;
#endif
        m_fd = std::move(fd);
        m_name = path;
        return;
    }
    throw FileError(EEXIST);
}

TemporaryFile::~TemporaryFile()
{
    m_fd.closeQuietly();
    if (!m_name.empty())
        removeFile(m_name);
}

void TemporaryFile::replaceTarget()
{
#if defined(__linux__) && defined(O_TMPFILE)
    if (m_unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd.get());
        for (int attempt = 0; attempt < 100 && m_name.empty(); ++attempt) {
            const std::string path = temporaryPath(m_folder, nameOf(m_target));
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
                m_name = path;
            else if (errno != EEXIST)
                throw FileError(errno);
        }
        if (m_name.empty())
            throw FileError(EEXIST);
    }
#endif
#ifdef _WIN32
    // Windows renames no file that is open.
    m_fd.close();
#endif
    if (replaceFile(m_name, m_target) != 0)
        throw FileError(errno);
    m_name.clear();
    // The lock is given up only now. The bytes are on disk (flushed before), so a failing close
    // changes nothing of the saved file.
    m_fd.closeQuietly();
}

} // namespace vornel::sys
