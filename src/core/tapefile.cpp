// Reading and writing tape files with the system's file calls: the line splitting of a load,
// and the save that replaces a file whole or not at all.
#include "core/tapefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/sys/posix_compat.h"

namespace vornel {

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kEndOfData = 26;

void writeAll(int fd, const char* data, std::size_t size)
{
    if (sys::writeAll(fd, data, size) != 0)
        throw FileError(errno);
}

} // namespace

TapeFileReader::TapeFileReader(const std::string& path, std::size_t bufferSize)
    : m_buffer(std::max<std::size_t>(bufferSize, 1))
{
    // Only a regular file is a tape file. A FIFO would block the open until a writer comes, a
    // device would read without end, and opening some devices already acts on them: they are
    // refused before the open, and the open itself neither blocks nor waits, in case the name
    // has meanwhile come to stand for something else.
    sys::FileStatus st;
    if (sys::statFile(path, st) == 0 && !S_ISREG(st.st_mode))
        throw FileError(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    m_fd = sys::FileDescriptor(sys::openRetrying(path, O_RDONLY | O_NONBLOCK));
    if (!m_fd.isOpen())
        throw openError(path, errno);
    if (sys::fstatFile(m_fd.get(), st) != 0 || !S_ISREG(st.st_mode)) {
        m_fd.closeQuietly();
        throw FileError(EACCES);
    }
    m_bytesLeft = static_cast<std::size_t>(st.st_size);
    m_sizeKnown = true;
}

TapeFileReader::TapeFileReader(std::string_view bytes, std::size_t bufferSize)
    : m_memory(bytes), m_buffer(std::max<std::size_t>(bufferSize, 1)), m_bytesLeft(bytes.size()),
      m_sizeKnown(true)
{
}

void TapeFileReader::close()
{
    m_fd.close();
}

// Fills the buffer anew; false at the end of the file.
bool TapeFileReader::refill()
{
    m_pos = 0;
    m_size = 0;
    if (!m_fd.isOpen()) {
        std::size_t n = std::min(m_buffer.size(), m_memory.size());
        std::memcpy(m_buffer.data(), m_memory.data(), n);
        m_memory.remove_prefix(n);
        m_size = n;
    } else {
        ssize_t n;
        do {
            n = ::read(m_fd.get(), m_buffer.data(), m_buffer.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            throw FileError(errno);
        m_size = static_cast<std::size_t>(n);
    }
    m_bytesLeft -= std::min(m_bytesLeft, m_size);
    return m_size > 0;
}

bool TapeFileReader::next(std::string_view& line)
{
    m_carry.clear();
    while (!m_ended) {
        if (m_pos == m_size && !refill()) {
            m_ended = true;
            break;
        }
        if (m_skipLf) {
            m_skipLf = false;
            if (m_buffer[m_pos] == kLf)
                ++m_pos;
            continue;
        }
        const char* begin = m_buffer.data() + m_pos;
        const char* end = m_buffer.data() + m_size;
        const char* p = begin;
        while (p != end && *p != kCr && *p != kEndOfData)
            ++p;
        std::size_t length = static_cast<std::size_t>(p - begin);
        if (p == end) {
            // The line runs past the buffer: gather it. It can be no longer than what is left
            // of the file, so that a long line is held once rather than in a doubled string.
            std::size_t need = m_carry.size() + length;
            if (m_carry.capacity() < need) {
                std::size_t want = std::max(m_carry.size() * 2, need);
                if (m_sizeKnown)
                    want = std::min(want, need + m_bytesLeft);
                m_carry.reserve(want);
            }
            m_carry.append(begin, length);
            m_pos = m_size;
            continue;
        }
        m_pos += length + 1;
        if (*p == kEndOfData) {
            m_ended = true;
        } else if (m_pos < m_size) {
            if (m_buffer[m_pos] == kLf)
                ++m_pos;
        } else {
            m_skipLf = true;
        }
        if (m_carry.empty()) {
            if (*p == kEndOfData && length == 0)
                return false;
            line = std::string_view(begin, length);
            return true;
        }
        m_carry.append(begin, length);
        line = m_carry;
        return true;
    }
    // The end of the file: the last line needs no line end, but nothing after a line end is no
    // line.
    if (m_carry.empty())
        return false;
    line = m_carry;
    return true;
}

std::vector<std::string> splitTapeFile(std::string_view bytes)
{
    TapeFileReader reader(bytes, TapeFileReader::kDefaultBufferSize);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line))
        lines.emplace_back(line);
    return lines;
}

void readTapeFile(const std::string& path, Tape& tape)
{
    TapeFileReader reader(path);
    tape.appendLinesFrom([&](std::string_view& line) { return reader.next(line); });
    reader.close();
}

void writeTapeFile(const std::string& path, const Tape& tape, sys::TemporaryKind temporary)
{
    std::string target;
    if (sys::resolveLink(path, target) != 0)
        throw FileError(errno);

    // The old file, if there is one: its permissions go to the new file. Only a regular file is
    // replaced: a FIFO or a device at the name stays what it is, and a file that may not be
    // written is not replaced either.
    sys::FileStatus old;
    const bool replacing = sys::statFile(target, old) == 0;
    if (replacing) {
        if (S_ISDIR(old.st_mode))
            throw FileError(EISDIR);
        if (!S_ISREG(old.st_mode))
            throw FileError(EACCES);
        if (!sys::mayWrite(target))
            throw FileError(errno);
    } else if (errno != ENOENT) {
        throw openError(target, errno);
    }

    sys::TemporaryFile temp(target, temporary);
    const int fd = temp.fd();
    // The file stays 0600 while it is written; it takes its final mode only when complete.
    mode_t mode;
    if (replacing) {
        // The owner where the system allows it; the mode bits always.
#ifndef _WIN32
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
#endif
        mode = old.st_mode & 07777;
    } else {
        // A new file as one made with mode 0666 would be.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    constexpr std::size_t kChunk = 1 << 20;
    std::string buffer;
    buffer.reserve(kChunk);
    for (std::size_t i = 0; i < tape.count(); ++i) {
        std::string_view line = tape.line(static_cast<long>(i));
        if (buffer.size() + line.size() + 2 > kChunk) {
            writeAll(fd, buffer.data(), buffer.size());
            buffer.clear();
        }
        if (line.size() + 2 > kChunk) {
            writeAll(fd, line.data(), line.size());
        } else {
            buffer.append(line);
        }
        buffer += kCr;
        buffer += kLf;
    }
    writeAll(fd, buffer.data(), buffer.size());
    if (sys::fchmod(fd, mode) != 0)
        throw FileError(errno);
    if (sys::fsync(fd) != 0)
        throw FileError(errno);
    temp.replaceTarget();

    if (sys::syncFolder(sys::folderOf(target)) != 0)
        throw FileError(errno);
}

} // namespace vornel
