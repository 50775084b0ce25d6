// Reading and writing tape files with the system's file calls: the line splitting of a load,
// and the save that replaces a file whole or not at all.
#include "core/tapefile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The CRs among the `n` bytes from `p`, n <= 16, as bits from the lowest.
inline unsigned crBits(const char* p, std::size_t n)
{
    unsigned bits = 0;
    for (unsigned k = 0; k < n; ++k)
        bits |= static_cast<unsigned>(p[k] == kCr) << k;
    return bits;
}

// The same of the sixteen bytes from `p`, compared all at once where the machine can.
inline unsigned crBits(const char* p)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kCr))));
#else
    return crBits(p, 16);
#endif
}

// The buffer of a reader: the size asked for, but no larger than the whole file and one byte,
// so that a small file costs no more than its size.
std::size_t bufferSizeFor(std::size_t asked, std::uint64_t fileSize)
{
    return static_cast<std::size_t>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(asked, fileSize + 1)));
}

} // namespace

TapeFileReader::TapeFileReader(const std::string& path, std::size_t bufferSize)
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
    m_openedSize = static_cast<std::uint64_t>(st.st_size);
    m_openedModified = sys::modifiedAt(st);
    m_capacity = bufferSizeFor(bufferSize, static_cast<std::uint64_t>(st.st_size));
    m_buffer.reset(new char[m_capacity]);
}

TapeFileReader::TapeFileReader(std::string_view bytes, std::size_t bufferSize)
    : m_memory(bytes), m_buffer(new char[bufferSizeFor(bufferSize, bytes.size())]),
      m_capacity(bufferSizeFor(bufferSize, bytes.size()))
{
}

// A file whose size or time of change is not what it was at the open, or that ended before its
// size at the open, changed while it was read.
void TapeFileReader::close()
{
    if (m_fd.isOpen()) {
        sys::FileStatus st;
        const bool changed = sys::fstatFile(m_fd.get(), st) != 0 ||
                             static_cast<std::uint64_t>(st.st_size) != m_openedSize ||
                             sys::modifiedAt(st) != m_openedModified ||
                             (m_endOfFile && m_bytesRead != m_openedSize);
        m_fd.close();
        if (changed)
            throw FileError::changedWhileRead();
    }
}

// Up to `size` bytes that follow those read so far; 0 at the end of the file.
std::size_t TapeFileReader::readSome(char* to, std::size_t size)
{
    if (!m_fd.isOpen()) {
        const std::size_t n = std::min(size, m_memory.size() - m_memoryPos);
        std::memcpy(to, m_memory.data() + m_memoryPos, n);
        m_memoryPos += n;
        return n;
    }
    ssize_t n;
    do {
        n = ::read(m_fd.get(), to, static_cast<unsigned>(std::min(size, sys::kMaxWritePiece)));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw FileError(errno);
    m_bytesRead += static_cast<std::uint64_t>(n);
    return static_cast<std::size_t>(n);
}

// The bytes from `offset` of the file, read again without moving on: as many as there are up
// to `size`.
std::size_t TapeFileReader::readAt(std::uint64_t offset, char* to, std::size_t size)
{
    if (!m_fd.isOpen()) {
        if (offset >= m_memory.size())
            return 0;
        const auto at = static_cast<std::size_t>(offset);
        const std::size_t n = std::min(size, m_memory.size() - at);
        std::memcpy(to, m_memory.data() + at, n);
        return n;
    }
#ifdef _WIN32
    const __int64 back = ::_lseeki64(m_fd.get(), 0, SEEK_CUR);
    if (back < 0 || ::_lseeki64(m_fd.get(), static_cast<__int64>(offset), SEEK_SET) < 0)
        throw FileError(errno);
#endif
    std::size_t got = 0;
    while (got < size) {
        const auto piece = static_cast<unsigned>(std::min(size - got, sys::kMaxWritePiece));
#ifdef _WIN32
        const int n = ::read(m_fd.get(), to + got, piece);
#else
        const ssize_t n = ::pread(m_fd.get(), to + got, piece, static_cast<off_t>(offset + got));
#endif
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError(errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
#ifdef _WIN32
    if (::_lseeki64(m_fd.get(), back, SEEK_SET) < 0)
        throw FileError(errno);
#endif
    return got;
}

// Moves the bytes not read yet to the start of the buffer and fills the rest; false, with
// nothing read, at the end of the file or after a byte 26. A byte 26 among the new bytes ends
// the data there.
bool TapeFileReader::refill()
{
    if (m_endOfFile || m_endOfData)
        return false;
    char* const data = m_buffer.get();
    const std::size_t kept = m_size - m_pos;
    if (kept > 0 && m_pos > 0)
        std::memmove(data, data + m_pos, kept);
    m_bufferOffset += m_pos;
    m_pos = 0;
    m_size = kept;
    const std::size_t n = readSome(data + kept, m_capacity - kept);
    if (n == 0) {
        m_endOfFile = true;
        m_dataEnd = m_size;
        return false;
    }
    m_size = kept + n;
    m_dataEnd = m_size;
    if (const void* z = std::memchr(data + kept, kEndOfData, n)) {
        m_dataEnd = static_cast<std::size_t>(static_cast<const char*>(z) - data);
        m_endOfData = true;
    }
    return true;
}

// Goes past the CR at `end` and the LF that belongs to it; when the CR is the buffer's last
// byte, the LF is looked for in the next one.
void TapeFileReader::endLineAt(std::size_t end)
{
    m_pos = end + 1;
    if (m_pos < m_dataEnd) {
        if (m_buffer[m_pos] == kLf)
            ++m_pos;
    } else if (m_pos == m_size) {
        m_skipLf = true;
    }
}

// The line that fills the whole buffer from its start: measured by reading on to its end, then
// read again from its start into m_gathered, made at exactly its size. A file cut short
// meanwhile gives the bytes that are still there.
void TapeFileReader::gatherLongLine()
{
    const std::uint64_t start = m_bufferOffset;
    std::uint64_t length = m_size;
    m_pos = m_size;
    while (refill()) {
        const char* data = m_buffer.get();
        if (const void* cr = std::memchr(data, kCr, m_dataEnd)) {
            const auto end = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
            length += end;
            endLineAt(end);
            break;
        }
        length += m_dataEnd;
        m_pos = m_dataEnd;
    }
    if (length > m_gathered.max_size())
        throw std::length_error("line too long");
    m_gathered.resize(static_cast<std::size_t>(length));
    m_gathered.resize(readAt(start, m_gathered.data(), m_gathered.size()));
    m_gatheredGiven = true;
}

// The lines that end in the buffer from m_pos on, at most `max`. The bytes are looked at sixteen
// at a time, once: every CR among them ends a line, and the next line starts after it and the LF
// that belongs to it. A CR that is the buffer's last byte leaves the LF to be looked for in the
// next one.
std::size_t TapeFileReader::endedLines(std::string_view* lines, std::size_t max)
{
    const char* const data = m_buffer.get();
    const char* const end = data + m_dataEnd;
    const char* begin = data + m_pos; // of the next line
    std::size_t count = 0;
    for (const char* chunk = begin; count < max && chunk < end; chunk += 16) {
        const auto left = static_cast<std::size_t>(end - chunk);
        // Each CR's bit; an LF skipped after a CR is no CR, so none lies before `begin`.
        for (unsigned hits = left >= 16 ? crBits(chunk) : crBits(chunk, left); hits != 0;
             hits &= hits - 1) {
            const char* cr = chunk + std::countr_zero(hits);
            lines[count++] = std::string_view(begin, static_cast<std::size_t>(cr - begin));
            begin = cr + 1;
            if (begin < end && *begin == kLf)
                ++begin;
            else if (begin == end && m_dataEnd == m_size)
                m_skipLf = true;
            if (count == max)
                break;
        }
    }
    m_pos = static_cast<std::size_t>(begin - data);
    return count;
}

std::size_t TapeFileReader::nextLines(std::string_view* lines, std::size_t max)
{
    if (m_gatheredGiven) {
        // The tape has taken the line over or the caller is done with it.
        m_gatheredGiven = false;
        std::string().swap(m_gathered);
    }
    std::size_t count = 0;
    while (count < max) {
        if (m_pos == m_dataEnd) {
            // The views given point into the buffer: it is filled again only for a new batch.
            if (count > 0 || !refill())
                break;
            continue;
        }
        if (m_skipLf) {
            m_skipLf = false;
            if (m_buffer[m_pos] == kLf)
                ++m_pos;
            continue;
        }
        count += endedLines(lines + count, max - count);
        if (count == max || m_pos == m_dataEnd)
            continue;
        // No line end in the rest of the buffer. At the end of the data the rest is the last
        // line, which needs none.
        if (m_endOfData || m_endOfFile) {
            lines[count++] = std::string_view(m_buffer.get() + m_pos, m_dataEnd - m_pos);
            m_pos = m_dataEnd;
            break;
        }
        if (count > 0)
            break;
        if (m_pos == 0 && m_size == m_capacity) {
            gatherLongLine();
            lines[count++] = m_gathered;
            break;
        }
        refill();
    }
    return count;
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

namespace {

// The reader's lines, with the bytes read so far (the line ends counted as CR LF) told after
// each batch.
class ReportingSource final : public LineSource {
public:
    ReportingSource(TapeFileReader& reader, const TapeFileProgress& progress)
        : m_reader(reader), m_progress(progress)
    {
    }
    std::size_t nextLines(std::string_view* lines, std::size_t max) override
    {
        const std::size_t n = m_reader.nextLines(lines, max);
        for (std::size_t i = 0; i < n; ++i)
            m_bytes += lines[i].size() + 2;
        m_progress(m_bytes);
        return n;
    }
    std::string* gatheredLine() override { return m_reader.gatheredLine(); }

private:
    TapeFileReader& m_reader;
    const TapeFileProgress& m_progress;
    std::uint64_t m_bytes = 0;
};

} // namespace

void readTapeFile(const std::string& path, Tape& tape, const TapeFileProgress& progress)
{
    TapeFileReader reader(path);
    if (!progress) {
        tape.appendLinesFrom(reader);
    } else {
        ReportingSource source(reader, progress);
        tape.appendLinesFrom(source);
    }
    reader.close();
}

void writeTapeFile(const std::string& path, const Tape& tape, sys::TemporaryKind temporary,
                   const TapeFileProgress& progress)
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
        if (line.size() + 2 > kChunk)
            writeAll(fd, line.data(), line.size());
        else
            buffer.append(line);
        buffer += kCr;
        buffer += kLf;
        if (progress)
            progress(i + 1);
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
