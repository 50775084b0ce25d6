#include "core/sys/journal_files.h"

#include "core/journal/record_format.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>

#include "core/sys/file_descriptor.h"
#include "core/sys/posix_compat.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#endif

namespace vornel::sys {

namespace {

[[noreturn]] void fail(int error)
{
    throw std::system_error(error, std::generic_category());
}

std::atomic<bool> g_stallSet{false};
std::mutex g_stallMutex;
std::shared_ptr<const std::function<void()>> g_stall;

// Where a test may hold the folder up.
void stallPoint()
{
    if (!g_stallSet.load(std::memory_order_acquire))
        return;
    std::shared_ptr<const std::function<void()>> stall;
    {
        const std::lock_guard<std::mutex> lock(g_stallMutex);
        stall = g_stall;
    }
    if (stall)
        (*stall)();
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// What a journal's reader needs of a file of `size` bytes: its header, then its records up to a
// length of zero (the room laid out ahead, which may be gigabytes) or a record that the file
// cuts short, then the header of that record when the file holds one. A file that is no journal
// is read no further than its header. The file is read in order, in pieces of a megabyte or of
// the rest of a longer record, so that neither a few reads a record nor the room ahead cost much.
// `readSome` reads the next bytes into its buffer and gives their count, 0 at the end or on a
// fault.
void readRecords(std::string& bytes, std::size_t size,
                 const std::function<std::size_t(char*, std::size_t)>& readSome)
{
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const auto readMore = [&](std::size_t n) {
        const std::size_t at = bytes.size();
        bytes.resize(at + n);
        std::size_t got = 0;
        while (got < n) {
            const std::size_t r = readSome(bytes.data() + at + got, n - got);
            if (r == 0)
                break;
            got += r;
        }
        bytes.resize(at + got);
        return got == n;
    };
    if (!readMore(std::min(size, journal::kHeaderSize)) ||
        bytes.compare(0, journal::kMagic.size(), journal::kMagic) != 0)
        return;
    std::size_t end = bytes.size(); // the end of the whole records read
    for (;;) {
        std::size_t wanted = 0; // the end of the record that the bytes read cut short
        while (bytes.size() - end >= journal::kRecordHeaderSize) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + end);
            const std::size_t length = std::size_t{p[0]} | std::size_t{p[1]} << 8 |
                                       std::size_t{p[2]} << 16 | std::size_t{p[3]} << 24;
            if (length == 0 || length > size - end - journal::kRecordHeaderSize) {
                wanted = 0;
                break;
            }
            wanted = end + journal::kRecordHeaderSize + length;
            if (wanted > bytes.size())
                break;
            end = wanted;
            wanted = 0;
        }
        const bool stopped = bytes.size() - end >= journal::kRecordHeaderSize && wanted == 0;
        if (stopped || bytes.size() >= size)
            break;
        const std::size_t more = std::min(
            size - bytes.size(), std::max(kPiece, wanted - std::min(wanted, bytes.size())));
        if (!readMore(more))
            break;
    }
    const std::size_t tail =
        size - end >= journal::kRecordHeaderSize ? journal::kRecordHeaderSize : 0;
    bytes.resize(std::min(bytes.size(), end + tail));
}

} // namespace

#ifndef _WIN32

namespace {

FileStamp stampOf(const struct stat& st)
{
    const auto ns = [](const struct timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return {static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim),
            static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace

std::string defaultJournalFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/vornel";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/vornel";
    return {};
}

namespace {

// Makes each missing folder of `path`, 0700, from the top down.
void makeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            fail(errno);
        if (slash == std::string::npos)
            return;
    }
}

// A part of a file mapped shared, its room reserved first (on a disk, so that a full disk is an
// error here and never a fault where the memory is written).
struct Map {
    char* memory;
    std::size_t offset;
    std::size_t length;
};

Map mapChunk(int fd, std::size_t offset, std::size_t length)
{
    const int reserved =
        ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(length));
    if (reserved != 0)
        fail(reserved);
    void* memory =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
    if (memory == MAP_FAILED)
        fail(errno);
    return {static_cast<char*>(memory), offset, length};
}

// The memory of a session file: chunks of 1 MiB mapped one by one as the writer lays them out,
// their room reserved on the disk first, so that a full disk is an error of the writer's thread
// and never a fault in the window's.
class MappedFile : public journal::Medium {
public:
    explicit MappedFile(FileDescriptor fd) : m_fd(std::move(fd)) {}
    ~MappedFile() override { unmap(); }

    char* map(std::size_t offset, std::size_t length) override
    {
        stallPoint();
        m_maps.push_back(mapChunk(m_fd.get(), offset, length));
        return m_maps.back().memory;
    }

    void sync(std::size_t from, std::size_t to) override
    {
        stallPoint();
        for (const Map& m : m_maps) {
            if (m.offset >= to || m.offset + m.length <= from)
                continue;
            const std::size_t begin = std::max(from, m.offset) - m.offset;
            const std::size_t pageBegin = begin - begin % kPage;
            const std::size_t end = std::min(to, m.offset + m.length) - m.offset;
            if (::msync(m.memory + pageBegin, end - pageBegin, MS_SYNC) != 0)
                fail(errno);
        }
        if (::fdatasync(m_fd.get()) != 0)
            fail(errno);
    }

    void finish(std::size_t length) override
    {
        stallPoint();
        unmap();
        if (::ftruncate(m_fd.get(), static_cast<off_t>(length)) != 0 ||
            ::fdatasync(m_fd.get()) != 0)
            fail(errno);
        m_fd.close();
    }

    std::size_t chunkSize() const override { return std::size_t{1} << 20; }

private:
    static constexpr std::size_t kPage = 4096;
    void unmap()
    {
        for (const Map& m : m_maps)
            ::munmap(m.memory, m.length);
        m_maps.clear();
    }

    FileDescriptor m_fd;
    std::vector<Map> m_maps;
};

// The staging folder, $XDG_RUNTIME_DIR/vornel: memory of the user's own (tmpfs or ramfs) that a
// killed program leaves behind and that no disk can hold up. Opened, made 0700 when missing, only
// when it is a folder of this user's alone on such a file system; else the reason, in `why`.
FileDescriptor openStagingFolder(std::string& why)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') {
        why = "XDG_RUNTIME_DIR is not set to an absolute path";
        return FileDescriptor();
    }
    const std::string path = std::string(runtime) + "/vornel";
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        why = path + ": " + std::strerror(errno);
        return FileDescriptor();
    }
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    struct statfs fs{};
    if (!folder.isOpen() || ::fstat(folder.get(), &st) != 0 || ::fstatfs(folder.get(), &fs) != 0) {
        why = path + ": " + std::strerror(errno == ELOOP ? ENOTDIR : errno);
        return FileDescriptor();
    }
    if (fs.f_type != TMPFS_MAGIC && fs.f_type != RAMFS_MAGIC) {
        why = path + " is on no memory file system (tmpfs or ramfs)";
        return FileDescriptor();
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) {
        why = path + " is no folder of this user's alone (0700)";
        return FileDescriptor();
    }
    return folder;
}

// Told once a program, on the standard error: why the records go to the disk's pages directly.
void tellUnstaged(const std::string& why)
{
    static std::once_flag told;
    std::call_once(told, [&] {
        std::fprintf(stderr,
                     "vornel: the journal is written straight into the disk's pages (a stalled "
                     "disk may then hold up the window): %s\n",
                     why.c_str());
    });
}

// What readRecords() reads of `fd` from `at`: `before` first (a header the bytes of `fd` go on
// from), then the file, in order, without moving its offset.
std::string readJournalAt(int fd, std::size_t at, const std::string& before = {})
{
    struct stat st{};
    if (::fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) <= at)
        return before;
    std::string bytes;
    std::size_t given = 0;
    readRecords(bytes, before.size() + static_cast<std::size_t>(st.st_size) - at,
                [&](char* to, std::size_t n) {
                    if (given < before.size()) {
                        const std::size_t k = std::min(n, before.size() - given);
                        std::memcpy(to, before.data() + given, k);
                        given += k;
                        return k;
                    }
                    for (;;) {
                        const ssize_t r = ::pread(fd, to, n, static_cast<off_t>(at));
                        if (r < 0 && errno == EINTR)
                            continue;
                        if (r <= 0)
                            return std::size_t{0};
                        at += static_cast<std::size_t>(r);
                        return static_cast<std::size_t>(r);
                    }
                });
    return bytes;
}

void writeAt(int fd, const char* data, std::size_t size, std::size_t at)
{
    while (size > 0) {
        const ssize_t w = ::pwrite(fd, data, size, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            fail(errno);
        data += w;
        size -= static_cast<std::size_t>(w);
        at += static_cast<std::size_t>(w);
    }
}

// A session file whose records the window's thread writes into the pages of a staging file in
// memory (the staging folder's), at the same offsets as in the session file. This thread, the
// writer's, copies what is whole from there into the session file (pwrite) and makes it durable;
// the staging file's pages below that are then given back (a hole punched), so that it holds no
// more than the records not yet durable and the room laid out ahead. A program killed leaves
// the staging file, and the next listing of the folder copies what it holds beyond the session
// file's records into the session file (JournalFolder::mergeStaged). A close that made every
// record durable removes it. The staging file is locked while the medium lives, so that a
// listing can tell it from one that a killed program left.
class StagedFile : public journal::Medium {
public:
    StagedFile(FileDescriptor disk, FileDescriptor stage, FileDescriptor stageFolder,
               std::string stageName)
        : m_disk(std::move(disk)), m_stage(std::move(stage)), m_stageFolder(std::move(stageFolder)),
          m_stageName(std::move(stageName))
    {
    }
    ~StagedFile() override
    {
        // Stopped without a close: the staging file stays for the next listing, unless it holds
        // nothing beyond what is durable (no record begins there).
        const bool nothingMore = !m_finished && atEnd(m_synced);
        unmap();
        if (!m_finished && nothingMore)
            ::unlinkat(m_stageFolder.get(), m_stageName.c_str(), 0);
    }

    char* map(std::size_t offset, std::size_t length) override
    {
        // Memory: no disk is reached, so nothing here waits for one.
        m_maps.push_back(mapChunk(m_stage.get(), offset, length));
        return m_maps.back().memory;
    }

    void sync(std::size_t from, std::size_t to) override
    {
        stallPoint();
        // The session file's room is reserved a chunk at a time, as the staging file's, so that
        // a full disk is told early and a killed program's file ends in zeros, as it did.
        if (to > m_reserved) {
            const std::size_t until = (to + chunkSize() - 1) / chunkSize() * chunkSize();
            const int reserved = ::posix_fallocate(m_disk.get(), static_cast<off_t>(m_reserved),
                                                   static_cast<off_t>(until - m_reserved));
            if (reserved != 0)
                fail(reserved);
            m_reserved = until;
        }
        // From what was synced before: a sync that failed is done again whole.
        from = std::min(from, m_synced);
        for (const Map& m : m_maps) {
            if (m.offset >= to || m.offset + m.length <= from)
                continue;
            const std::size_t begin = std::max(from, m.offset);
            const std::size_t end = std::min(to, m.offset + m.length);
            writeAt(m_disk.get(), m.memory + (begin - m.offset), end - begin, begin);
        }
        if (::fdatasync(m_disk.get()) != 0)
            fail(errno);
        m_synced = std::max(m_synced, to);
        giveBack(m_synced - m_synced % kPage);
    }

    void finish(std::size_t length) override
    {
        stallPoint();
        if (length > m_synced)
            sync(m_synced, length);
        if (::ftruncate(m_disk.get(), static_cast<off_t>(length)) != 0 ||
            ::fdatasync(m_disk.get()) != 0)
            fail(errno);
        // Gone before the session file's lock, so that no listing finds it beside a file that
        // holds all it held.
        unmap();
        ::unlinkat(m_stageFolder.get(), m_stageName.c_str(), 0);
        m_finished = true;
        m_disk.close();
    }

    std::size_t chunkSize() const override { return std::size_t{1} << 20; }

private:
    static constexpr std::size_t kPage = 4096;

    // The staging file's pages below `until`, durable in the session file, are given back to the
    // system. Nothing writes them again: every record goes beyond what is durable.
    void giveBack(std::size_t until)
    {
        if (until <= m_givenBack)
            return;
        if (::fallocate(m_stage.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                        static_cast<off_t>(m_givenBack),
                        static_cast<off_t>(until - m_givenBack)) == 0)
            m_givenBack = until;
    }

    // Whether no record begins at `at` in the staging file's memory (its length, which may
    // cross from one chunk into the next, is zero).
    bool atEnd(std::size_t at) const
    {
        for (std::size_t k = at; k < at + 4; ++k)
            for (const Map& m : m_maps)
                if (k >= m.offset && k < m.offset + m.length && m.memory[k - m.offset] != '\0')
                    return false;
        return true;
    }

    void unmap()
    {
        for (const Map& m : m_maps)
            ::munmap(m.memory, m.length);
        m_maps.clear();
    }

    FileDescriptor m_disk;
    FileDescriptor m_stage;
    FileDescriptor m_stageFolder;
    std::string m_stageName;
    std::vector<Map> m_maps;
    std::size_t m_reserved = 0;
    std::size_t m_synced = 0;
    std::size_t m_givenBack = 0;
    bool m_finished = false;
};

constexpr std::string_view kStageSuffix = ".stage";
// A staging file's name is its journal folder's prefix, then its session file's name; the record
// of the prefix, "<device>-<inode>.folder", holds the folder's path, so that a listing of any
// folder can tell the staging files of a folder that is gone.
constexpr std::string_view kFolderSuffix = ".folder";

// Whether the regular file `fd` is held by a running window (the lock taken by that window).
bool heldElsewhere(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) != 0;
}

} // namespace

JournalFolder::JournalFolder(const std::string& path) : m_path(path)
{
    stallPoint();
    if (path.empty() || path[0] != '/')
        fail(ENOENT);
    makeFolders(path);
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen())
        fail(errno == ELOOP ? ENOTDIR : errno);
    struct stat st{};
    if (::fstat(folder.get(), &st) != 0 || !S_ISDIR(st.st_mode))
        fail(ENOTDIR);
    if (st.st_uid != ::geteuid())
        fail(EACCES);
    if ((st.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0)
        fail(errno);
    m_folder = std::move(folder);
    m_stagePrefix = std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
                    std::to_string(static_cast<unsigned long long>(st.st_ino)) + "-";
}

JournalFolder::~JournalFolder() = default;

std::vector<std::string> JournalFolder::names(const std::string& suffix) const
{
    stallPoint();
    std::vector<std::string> found;
    FileDescriptor fd(::openat(m_folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        return found;
    DIR* dir = ::fdopendir(fd.get());
    if (!dir)
        return found;
    // The stream has the descriptor now, and closes it.
    (void)fd.release();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && endsWith(name, suffix))
            found.push_back(name);
    }
    ::closedir(dir);
    return found;
}

FileDescriptor JournalFolder::createLocked(const std::string& name)
{
    stallPoint();
    FileDescriptor fd(::openat(m_folder.get(), name.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen())
        fail(errno);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::unlinkat(m_folder.get(), name.c_str(), 0);
        fail(e);
    }
    return fd;
}

std::optional<FolderFile> JournalFolder::read(const std::string& name) const
{
    stallPoint();
    // Not waiting for a writer, should a FIFO stand at the name.
    const FileDescriptor fd(
        ::openat(m_folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return std::nullopt;
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    FolderFile file;
    file.stamp = stampOf(st);
    file.inUse = ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    readRecords(file.bytes, static_cast<std::size_t>(st.st_size), [&](char* to, std::size_t n) {
        for (;;) {
            const ssize_t r = ::read(fd.get(), to, n);
            if (r < 0 && errno == EINTR)
                continue;
            return r > 0 ? static_cast<std::size_t>(r) : std::size_t{0};
        }
    });
    return file;
}

std::optional<FileStamp> JournalFolder::stamp(const std::string& name) const
{
    stallPoint();
    struct stat st{};
    if (::fstatat(m_folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampOf(st);
}

std::string JournalFolder::setAside(const std::string& name)
{
    stallPoint();
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = name + ".damaged-" + std::to_string(n);
        // No rename over a file that is there already: the earlier one is kept too.
        if (::linkat(m_folder.get(), name.c_str(), m_folder.get(), aside.c_str(), 0) == 0) {
            ::unlinkat(m_folder.get(), name.c_str(), 0);
            return aside;
        }
        if (errno != EEXIST)
            fail(errno);
    }
    fail(EEXIST);
}

void JournalFolder::remove(const std::string& name)
{
    stallPoint();
    if (::unlinkat(m_folder.get(), name.c_str(), 0) != 0 && errno != ENOENT)
        fail(errno);
}

bool JournalFolder::cut(const std::string& name, std::size_t length)
{
    stallPoint();
    const FileDescriptor fd(
        ::openat(m_folder.get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return false;
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) <= length)
        return false;
    // Held, so that no window that starts meanwhile takes it (it would hold it first).
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    if (::ftruncate(fd.get(), static_cast<off_t>(length)) != 0 || ::fdatasync(fd.get()) != 0)
        fail(errno);
    return true;
}

void JournalFolder::replace(const std::string& name, const std::string& bytes)
{
    stallPoint();
    const int folder = m_folder.get();
    const std::string temporary = name + ".new";
    ::unlinkat(folder, temporary.c_str(), 0);
    FileDescriptor fd(::openat(folder, temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen())
        fail(errno);
    const bool written =
        writeAll(fd.get(), bytes.data(), bytes.size()) == 0 && ::fsync(fd.get()) == 0;
    const int writeError = errno;
    // On the disk already: a close that fails now loses nothing.
    fd.closeQuietly();
    if (!written || ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        const int e = written ? errno : writeError;
        ::unlinkat(folder, temporary.c_str(), 0);
        fail(e);
    }
    ::fsync(folder);
}

std::unique_ptr<journal::Medium> JournalFolder::medium(FileDescriptor fd) const
{
    return std::make_unique<MappedFile>(std::move(fd));
}

// The record of this folder's prefix in the staging folder, written (beside, then renamed over)
// unless it holds the folder's path already; whether it does now.
bool JournalFolder::noteStagingFolder(int stageFolder) const
{
    const std::string record =
        m_stagePrefix.substr(0, m_stagePrefix.size() - 1) + std::string(kFolderSuffix);
    {
        const FileDescriptor fd(
            ::openat(stageFolder, record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        char held[4097];
        const ssize_t n = fd.isOpen() ? ::read(fd.get(), held, sizeof held) : -1;
        if (n >= 0 && static_cast<std::size_t>(n) == m_path.size() &&
            m_path.compare(0, m_path.size(), held, static_cast<std::size_t>(n)) == 0)
            return true;
    }
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        record + ".new-" + std::to_string(sys::getpid()) + "-" + std::to_string(counter++);
    FileDescriptor fd(::openat(stageFolder, temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen())
        return false;
    const bool written = writeAll(fd.get(), m_path.data(), m_path.size()) == 0;
    fd.closeQuietly();
    if (written && ::renameat(stageFolder, temporary.c_str(), stageFolder, record.c_str()) == 0)
        return true;
    ::unlinkat(stageFolder, temporary.c_str(), 0);
    return false;
}

std::unique_ptr<journal::Medium> JournalFolder::medium(FileDescriptor fd,
                                                       const std::string& name) const
{
    std::string why;
    FileDescriptor stageFolder = openStagingFolder(why);
    if (stageFolder.isOpen()) {
        const std::string stageName = m_stagePrefix + name + std::string(kStageSuffix);
        // A staging file of that name is of no session of this folder's now: this one's file is
        // new. What a killed program left under it is gone with its session file.
        ::unlinkat(stageFolder.get(), stageName.c_str(), 0);
        FileDescriptor stage;
        if (noteStagingFolder(stageFolder.get()))
            stage =
                FileDescriptor(::openat(stageFolder.get(), stageName.c_str(),
                                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (stage.isOpen() && ::flock(stage.get(), LOCK_EX | LOCK_NB) == 0)
            return std::make_unique<StagedFile>(std::move(fd), std::move(stage),
                                                std::move(stageFolder), stageName);
        why = stageName + ": " + std::strerror(errno);
        if (stage.isOpen())
            ::unlinkat(stageFolder.get(), stageName.c_str(), 0);
    }
    tellUnstaged(why);
    return std::make_unique<MappedFile>(std::move(fd));
}

namespace {

// Brings into the session file `file` of `folder` what the staging file `stageName` holds beyond
// the session file's records, and removes the staging file; nothing while a window holds the
// session file.
// Only whole records (by their checksums) that continue the session file are taken: past them
// the staging file holds the room laid out ahead (zeros), or a record that the kill cut short,
// which never was a command that returned. A staging file whose session file is gone (removed by
// Forget recent tapes or the retention, set aside, or no regular file) goes too. A session file of
// a later program, or one that no journal's header begins, is left be, and its staging file
// with it. Throws std::system_error when the session file cannot be written; the staging file
// is then kept, for the next listing.
void mergeOne(int folder, int stageFolder, const std::string& stageName, const std::string& file)
{
    stallPoint();
    const FileDescriptor stage(
        ::openat(stageFolder, stageName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st{};
    if (!stage.isOpen() || ::fstat(stage.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const FileDescriptor disk(
        ::openat(folder, file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!disk.isOpen()) {
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO || errno == EISDIR)
            ::unlinkat(stageFolder, stageName.c_str(), 0);
        return;
    }
    if (::fstat(disk.get(), &st) != 0)
        return;
    if (!S_ISREG(st.st_mode)) {
        ::unlinkat(stageFolder, stageName.c_str(), 0);
        return;
    }
    // The session file's lock tells a running window, not the staging file's: the system lets
    // a killed program's lock on the staging file go a little after the one on the session file
    // (it maps the staging file), and a window that starts meanwhile must find every record.
    // Held while it is read and written, so that no window that starts meanwhile takes it.
    if (heldElsewhere(disk.get()))
        return;
    const std::string onDisk = readJournalAt(disk.get(), 0);
    const journal::Contents diskContents = journal::readContents(onDisk);
    // A session file that holds no header yet (killed before its first sync, or while its room
    // was reserved) is continued from its start, header included.
    std::size_t from = 0;
    std::string header;
    if (diskContents.kind == journal::FileKind::Journal) {
        from = diskContents.end;
        header = onDisk.substr(0, journal::kHeaderSize);
    } else if (diskContents.kind != journal::FileKind::Empty &&
               !(diskContents.kind == journal::FileKind::NotAJournal &&
                 onDisk.find_first_not_of('\0') == std::string::npos)) {
        return;
    }
    const std::string staged = readJournalAt(stage.get(), from, header);
    const journal::Contents contents = journal::readContents(staged);
    if (from == 0 && contents.kind == journal::FileKind::NewerVersion)
        return;
    if (contents.kind == journal::FileKind::Journal && contents.end > header.size())
        writeAt(disk.get(), staged.data() + header.size(), contents.end - header.size(), from);
    // Durable before the staging file goes: the killed writer may have written its last records
    // into the file without making them so.
    if (::fdatasync(disk.get()) != 0)
        fail(errno);
    ::unlinkat(stageFolder, stageName.c_str(), 0);
}

// Whether the journal folder of the staging files that begin with `prefix` is gone: its record
// is missing, or its path names no folder, or another one.
bool folderGone(int stageFolder, const std::string& prefix)
{
    const std::string record = prefix.substr(0, prefix.size() - 1) + std::string(kFolderSuffix);
    const FileDescriptor fd(
        ::openat(stageFolder, record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return errno == ENOENT;
    char held[4097];
    const ssize_t n = ::read(fd.get(), held, sizeof held);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof held || held[0] != '/')
        return true;
    stallPoint();
    const std::string path(held, static_cast<std::size_t>(n));
    const FileDescriptor folder(
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st{};
    if (!folder.isOpen())
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
    if (::fstat(folder.get(), &st) != 0)
        return false;
    return prefix != std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
                         std::to_string(static_cast<unsigned long long>(st.st_ino)) + "-";
}

} // namespace

// The staging files of this folder's sessions, each brought into its session file (mergeOne);
// then those of folders that are gone, which no window holds, removed with their folders'
// records, so that the staging folder never keeps what no listing would bring anywhere.
std::optional<std::string> JournalFolder::mergeStaged()
{
    std::string why;
    const FileDescriptor stageFolder = openStagingFolder(why);
    if (!stageFolder.isOpen())
        return std::nullopt;
    FileDescriptor listing(::openat(stageFolder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = listing.isOpen() ? ::fdopendir(listing.get()) : nullptr;
    if (!dir)
        return std::nullopt;
    (void)listing.release();
    // By prefix ("<device>-<inode>-"): the staging files' names.
    std::map<std::string, std::vector<std::string>> staged;
    std::vector<std::string> records;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::size_t dash = name.find('-', name.find('-') + 1);
        if (endsWith(name, std::string(kStageSuffix)) && dash != std::string::npos &&
            name.size() > dash + 1 + kStageSuffix.size())
            staged[name.substr(0, dash + 1)].push_back(name);
        else if (endsWith(name, std::string(kFolderSuffix)))
            records.push_back(name.substr(0, name.size() - kFolderSuffix.size()) + "-");
    }
    ::closedir(dir);
    std::optional<std::string> fault;
    for (const std::string& stageName : staged[m_stagePrefix]) {
        const std::string file = stageName.substr(
            m_stagePrefix.size(), stageName.size() - m_stagePrefix.size() - kStageSuffix.size());
        try {
            mergeOne(m_folder.get(), stageFolder.get(), stageName, file);
        } catch (const std::exception& e) {
            if (!fault)
                fault = e.what();
        }
    }
    for (const std::string& prefix : records)
        staged.try_emplace(prefix);
    for (const auto& [prefix, names] : staged) {
        if (prefix == m_stagePrefix || !folderGone(stageFolder.get(), prefix))
            continue;
        bool kept = false;
        for (const std::string& stageName : names) {
            const FileDescriptor stage(::openat(stageFolder.get(), stageName.c_str(),
                                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (stage.isOpen() && !heldElsewhere(stage.get()))
                ::unlinkat(stageFolder.get(), stageName.c_str(), 0);
            else
                kept = true;
        }
        if (!kept) {
            const std::string record =
                prefix.substr(0, prefix.size() - 1) + std::string(kFolderSuffix);
            ::unlinkat(stageFolder.get(), record.c_str(), 0);
        }
    }
    return fault;
}

#else // _WIN32

namespace {

FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    const auto join = [](DWORD high, DWORD low) {
        return (static_cast<std::uint64_t>(high) << 32) | low;
    };
    return {join(info.nFileSizeHigh, info.nFileSizeLow),
            static_cast<std::int64_t>(
                join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)),
            static_cast<std::int64_t>(
                join(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime)),
            join(info.nFileIndexHigh, info.nFileIndexLow)};
}

[[noreturn]] void failWindows()
{
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category());
}

std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0)
        fail(ENOENT);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, w.data(), n);
    return w;
}

std::string narrow(const wchar_t* text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string s(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), n, nullptr, nullptr);
    s.resize(static_cast<std::size_t>(n - 1));
    return s;
}

// The lock of a running window is on one byte far past any journal's end, so that the others
// can still read the file's bytes (a Windows lock keeps others from reading what it covers).
constexpr DWORD kLockHigh = 0x7FFFFFFF;

bool lockFile(HANDLE h, DWORD flags)
{
    OVERLAPPED at{};
    at.OffsetHigh = kLockHigh;
    return ::LockFileEx(h, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

class MappedFile : public journal::Medium {
public:
    explicit MappedFile(FileDescriptor fd)
        : m_fd(std::move(fd)), m_file(reinterpret_cast<HANDLE>(::_get_osfhandle(m_fd.get())))
    {
    }
    ~MappedFile() override { unmap(); }

    char* map(std::size_t offset, std::size_t length) override
    {
        stallPoint();
        const unsigned long long end = offset + length;
        // A mapping as long as `end` makes the file that long, its room taken on the disk.
        HANDLE mapping =
            ::CreateFileMappingW(m_file, nullptr, PAGE_READWRITE, static_cast<DWORD>(end >> 32),
                                 static_cast<DWORD>(end & 0xFFFFFFFF), nullptr);
        if (!mapping)
            failWindows();
        void* view = ::MapViewOfFile(mapping, FILE_MAP_WRITE, static_cast<DWORD>(offset >> 32),
                                     static_cast<DWORD>(offset & 0xFFFFFFFF), length);
        if (!view) {
            const DWORD e = ::GetLastError();
            ::CloseHandle(mapping);
            ::SetLastError(e);
            failWindows();
        }
        m_maps.push_back({static_cast<char*>(view), mapping, offset, length});
        return static_cast<char*>(view);
    }

    void sync(std::size_t from, std::size_t to) override
    {
        stallPoint();
        for (const Map& m : m_maps) {
            if (m.offset >= to || m.offset + m.length <= from)
                continue;
            const std::size_t begin = std::max(from, m.offset) - m.offset;
            const std::size_t end = std::min(to, m.offset + m.length) - m.offset;
            if (!::FlushViewOfFile(m.memory + begin, end - begin))
                failWindows();
        }
        if (!::FlushFileBuffers(m_file))
            failWindows();
    }

    void finish(std::size_t length) override
    {
        stallPoint();
        unmap();
        LARGE_INTEGER size;
        size.QuadPart = static_cast<LONGLONG>(length);
        if (!::SetFilePointerEx(m_file, size, nullptr, FILE_BEGIN) || !::SetEndOfFile(m_file) ||
            !::FlushFileBuffers(m_file))
            failWindows();
        m_fd.close();
    }

    // Views start at multiples of the allocation granularity, 64 KiB.
    std::size_t chunkSize() const override { return std::size_t{1} << 20; }

private:
    struct Map {
        char* memory;
        HANDLE mapping;
        std::size_t offset;
        std::size_t length;
    };
    void unmap()
    {
        for (const Map& m : m_maps) {
            ::UnmapViewOfFile(m.memory);
            ::CloseHandle(m.mapping);
        }
        m_maps.clear();
    }

    FileDescriptor m_fd;
    HANDLE m_file;
    std::vector<Map> m_maps;
};

bool isPlainFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

} // namespace

std::string defaultJournalFolder()
{
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    if (!local || !local[0])
        return {};
    return narrow(local) + "\\Vornel";
}

JournalFolder::JournalFolder(const std::string& path) : m_path(path)
{
    stallPoint();
    if (path.empty())
        fail(ENOENT);
    const std::wstring w = wide(path);
    for (std::size_t sep = w.find_first_of(L"/\\", 3);; sep = w.find_first_of(L"/\\", sep + 1)) {
        const std::wstring part = w.substr(0, sep);
        if (!::CreateDirectoryW(part.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            failWindows();
        if (sep == std::wstring::npos)
            break;
    }
    if (!isPlainFolder(w))
        fail(ENOTDIR);
}

JournalFolder::~JournalFolder() = default;

std::vector<std::string> JournalFolder::names(const std::string& suffix) const
{
    stallPoint();
    std::vector<std::string> found;
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW((wide(m_path) + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do {
        const std::string name = narrow(entry.cFileName);
        if (name != "." && name != ".." && endsWith(name, suffix))
            found.push_back(name);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return found;
}

FileDescriptor JournalFolder::createLocked(const std::string& name)
{
    stallPoint();
    HANDLE h = ::CreateFileW(wide(m_path + "\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        failWindows();
    if (!lockFile(h, LOCKFILE_EXCLUSIVE_LOCK)) {
        const DWORD e = ::GetLastError();
        ::CloseHandle(h);
        ::SetLastError(e);
        failWindows();
    }
    FileDescriptor fd(::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY));
    if (!fd.isOpen()) {
        ::CloseHandle(h);
        fail(EMFILE);
    }
    return fd;
}

std::optional<FolderFile> JournalFolder::read(const std::string& name) const
{
    stallPoint();
    HANDLE h = ::CreateFileW(wide(m_path + "\\" + name).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        ::CloseHandle(h);
        errno = EINVAL;
        return std::nullopt;
    }
    FolderFile file;
    file.stamp = stampOf(info);
    file.inUse = !lockFile(h, 0);
    const unsigned long long size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    readRecords(file.bytes, static_cast<std::size_t>(size), [h](char* to, std::size_t n) {
        DWORD got = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        return ::ReadFile(h, to, want, &got, nullptr) ? std::size_t{got} : std::size_t{0};
    });
    ::CloseHandle(h);
    return file;
}

std::optional<FileStamp> JournalFolder::stamp(const std::string& name) const
{
    stallPoint();
    HANDLE h = ::CreateFileW(wide(m_path + "\\" + name).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool plain =
        ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    ::CloseHandle(h);
    if (!plain)
        return std::nullopt;
    return stampOf(info);
}

std::string JournalFolder::setAside(const std::string& name)
{
    stallPoint();
    const std::wstring from = wide(m_path + "\\" + name);
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = name + ".damaged-" + std::to_string(n);
        if (::MoveFileExW(from.c_str(), wide(m_path + "\\" + aside).c_str(),
                          MOVEFILE_WRITE_THROUGH))
            return aside;
        if (::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_FILE_EXISTS)
            failWindows();
    }
    fail(EEXIST);
}

void JournalFolder::remove(const std::string& name)
{
    stallPoint();
    if (!::DeleteFileW(wide(m_path + "\\" + name).c_str()) &&
        ::GetLastError() != ERROR_FILE_NOT_FOUND)
        failWindows();
}

bool JournalFolder::cut(const std::string& name, std::size_t length)
{
    stallPoint();
    HANDLE h = ::CreateFileW(wide(m_path + "\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool plain =
        ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    const unsigned long long size =
        plain ? (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow : 0;
    if (!plain || size <= length || !lockFile(h, LOCKFILE_EXCLUSIVE_LOCK)) {
        ::CloseHandle(h);
        return false;
    }
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(length);
    const bool cut = ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h) &&
                     ::FlushFileBuffers(h);
    const DWORD e = ::GetLastError();
    ::CloseHandle(h);
    if (!cut) {
        ::SetLastError(e);
        failWindows();
    }
    return true;
}

void JournalFolder::replace(const std::string& name, const std::string& bytes)
{
    stallPoint();
    const std::wstring target = wide(m_path + "\\" + name);
    const std::wstring temporary = target + L".new";
    ::DeleteFileW(temporary.c_str());
    HANDLE h = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        failWindows();
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        ok = ::WriteFile(h, bytes.data() + done, want, &n, nullptr) != 0 && n > 0;
        done += n;
    }
    ok = ok && ::FlushFileBuffers(h);
    const DWORD e = ::GetLastError();
    ::CloseHandle(h);
    if (!ok || !::MoveFileExW(temporary.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD why = ok ? ::GetLastError() : e;
        ::DeleteFileW(temporary.c_str());
        ::SetLastError(why);
        failWindows();
    }
}

std::unique_ptr<journal::Medium> JournalFolder::medium(FileDescriptor fd) const
{
    return std::make_unique<MappedFile>(std::move(fd));
}

// No staging here: the records go to the file's own memory, as they always did.
std::unique_ptr<journal::Medium> JournalFolder::medium(FileDescriptor fd, const std::string&) const
{
    return medium(std::move(fd));
}

std::optional<std::string> JournalFolder::mergeStaged()
{
    return std::nullopt;
}

#endif

void setJournalFolderStall(std::function<void()> stall)
{
    const std::lock_guard<std::mutex> lock(g_stallMutex);
    g_stall = stall ? std::make_shared<const std::function<void()>>(std::move(stall)) : nullptr;
    g_stallSet.store(g_stall != nullptr, std::memory_order_release);
}

} // namespace vornel::sys
