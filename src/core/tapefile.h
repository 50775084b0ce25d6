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
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/sys/file_descriptor.h"
#include "core/sys/temporary_file.h"
#include "core/tape.h"

namespace vornel {

// Splits the bytes of a tape file into lines, read from a file or from bytes in memory, one
// buffer at a time. A line that runs past the buffer is gathered whole.
class TapeFileReader {
public:
    static constexpr std::size_t kDefaultBufferSize = 1 << 16;

    // Opens the file for reading; throws FileError.
    explicit TapeFileReader(const std::string& path, std::size_t bufferSize = kDefaultBufferSize);
    // Reads the bytes of a file held in memory.
    TapeFileReader(std::string_view bytes, std::size_t bufferSize);
    TapeFileReader(const TapeFileReader&) = delete;
    TapeFileReader& operator=(const TapeFileReader&) = delete;

    // The next line, valid until the next call; false at the end of the data. Throws FileError.
    bool next(std::string_view& line);
    // Closes the file; throws FileError. The destructor closes a file left open, quietly.
    void close();

private:
    bool refill();

    sys::FileDescriptor m_fd;
    std::string_view m_memory;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;       // next unread byte in m_buffer
    std::size_t m_size = 0;      // bytes held in m_buffer
    std::string m_carry;         // the start of a line that ran past the buffer
    std::size_t m_bytesLeft = 0; // bytes of the file not read yet, when its size is known
    bool m_sizeKnown = false;
    bool m_skipLf = false; // the last line ended at a CR at the end of a buffer
    bool m_ended = false;  // end of the file or a byte 26 seen
};

// The lines of a tape file's bytes (for tests and fuzzing; the same splitting as a load).
std::vector<std::string> splitTapeFile(std::string_view bytes);

// Appends the lines of the file to the tape, with one notice to its observer. On a failure the
// lines read before it stay appended; throws FileError.
void readTapeFile(const std::string& path, Tape& tape);

// Writes every line of the tape, each followed by CR LF, as the file `path`, replacing it
// whole or not at all; a replaced file keeps its permissions. Through symbolic links, the file
// the last one names is written (and created when missing); anything but a regular file at the
// name is refused. Throws FileError.
void writeTapeFile(const std::string& path, const Tape& tape,
                   sys::TemporaryKind temporary = sys::TemporaryKind::Unnamed);

} // namespace vornel
