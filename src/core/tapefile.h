// Tape files: the bytes of a tape on disk, read into the tape and written from it.
//
// A tape file holds each tape line's bytes followed by CR LF, nothing else. Reading takes more
// than writing gives: a line ends at a CR, and an LF right after that CR belongs to the line
// end; any other LF is a character of the line. The last line needs no line end. A byte 26 ends
// the data: what stands before it on its line, if anything, is the last line. A line is taken
// whole whatever its length, an empty line gives an empty tape line, and every other byte is
// taken as it is.
//
// Files are opened with the system's own calls, so that the error number names the error. A save
// never harms the file it replaces: it writes a new file beside it (temporary_file.h), flushes it
// to disk and renames it over the old one; on any failure the new file is removed and the old one
// is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/sys/file_descriptor.h"
#include "core/sys/temporary_file.h"
#include "core/tape.h"

namespace vornel {

// Splits the bytes of a tape file into lines, read from a file or from bytes in memory, one
// buffer at a time. A line that runs past the end of the buffer is moved to its start before
// the buffer is filled again; a line longer than the whole buffer is first measured and then
// read a second time into a string of exactly its size, which the tape takes over, so that a
// long line is held once.
class TapeFileReader final : public LineSource {
public:
    static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 18;

    // Opens the file for reading; throws FileError.
    explicit TapeFileReader(const std::string& path, std::size_t bufferSize = kDefaultBufferSize);
    // Reads the bytes of a file held in memory.
    TapeFileReader(std::string_view bytes, std::size_t bufferSize);
    TapeFileReader(const TapeFileReader&) = delete;
    TapeFileReader& operator=(const TapeFileReader&) = delete;

    // The next line, valid until the next call; false at the end of the data. Throws FileError.
    bool next(std::string_view& line) { return nextLines(&line, 1) == 1; }
    std::size_t nextLines(std::string_view* lines, std::size_t max) override;
    std::string* gatheredLine() override { return m_gatheredGiven ? &m_gathered : nullptr; }
    // Closes the file; throws FileError, also when the file changed while it was read. The
    // destructor closes a file left open, quietly.
    void close();

private:
    std::size_t readSome(char* to, std::size_t size);
    std::size_t readAt(std::uint64_t offset, char* to, std::size_t size);
    bool refill();
    void endLineAt(std::size_t end);
    std::size_t endedLines(std::string_view* lines, std::size_t max);
    void gatherLongLine();

    sys::FileDescriptor m_fd;
    std::string_view m_memory; // the bytes read from memory
    std::size_t m_memoryPos = 0;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::uint64_t m_bufferOffset = 0; // the offset in the file of m_buffer[0]
    std::size_t m_pos = 0;            // next unread byte in m_buffer
    std::size_t m_size = 0;           // bytes held in m_buffer
    std::size_t m_dataEnd = 0;        // m_size, or where a byte 26 stands in m_buffer
    std::string m_gathered;           // a line longer than the buffer
    bool m_gatheredGiven = false;     // the last batch was m_gathered
    bool m_skipLf = false;            // the last line ended at a CR at the end of the buffer
    bool m_endOfFile = false;         // nothing more to read
    bool m_endOfData = false;         // a byte 26 seen at m_dataEnd
    std::uint64_t m_bytesRead = 0;    // from the file, in order
    std::uint64_t m_openedSize = 0;   // the file's size at the open
    long long m_openedModified = 0;   // and the time of its last change then
};

// The lines of a tape file's bytes (for tests and fuzzing; the same splitting as a load).
std::vector<std::string> splitTapeFile(std::string_view bytes);

// Told after each line how many bytes of the file have been read (the line ends counted as
// CR LF) or how many lines written; it may throw to stop the work.
using TapeFileProgress = std::function<void(std::uint64_t done)>;

// Appends the lines of the file to the tape, with one notice to its observer. On a failure the
// lines read before it stay appended; throws FileError.
void readTapeFile(const std::string& path, Tape& tape, const TapeFileProgress& progress = {});

// Writes every line of the tape, each followed by CR LF, as the file `path`, replacing it
// whole or not at all; a replaced file keeps its permissions. Through symbolic links, the file
// the last one names is written (and created when missing); anything but a regular file at the
// name is refused. Throws FileError.
void writeTapeFile(const std::string& path, const Tape& tape,
                   sys::TemporaryKind temporary = sys::TemporaryKind::Unnamed,
                   const TapeFileProgress& progress = {});

} // namespace vornel
