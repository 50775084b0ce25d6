// The errors of the program. Every failure travels as one of these exceptions; what() is the
// error box's message without its final ".", which the box adds. The root of the hierarchy and
// the arithmetic errors belong to the exact number, below the rest of the core.
#pragma once

#include <string>

#include "core/number/arithmetic_error.h"

namespace vornel {

// Reading or replacing a tape line that does not exist.
class ListIndexError : public VornelError {
public:
    ListIndexError() : VornelError("List index out of bounds") {}
};

// An input or output error of a file or a printer port, named from the system's error number.
class FileError : public VornelError {
public:
    explicit FileError(int errorNumber);
    // "Invalid filename": a path whose folder does not exist, which the system reports as a
    // missing file (errorNumber).
    static FileError invalidFilename(int errorNumber);
    // "File changed while it was read": a tape file that was cut short, grew or was written
    // while a load read it, which would otherwise load part of one version and part of another.
    static FileError changedWhileRead();
    int errorNumber() const { return m_errno; }

private:
    FileError(int errorNumber, const std::string& text);

    int m_errno;
};

// The error of a failed open of `path` with `errorNumber`: a missing file is "File not found",
// but when its folder does not exist either the name itself is invalid.
FileError openError(const std::string& path, int errorNumber);

// Edit > Paste amounts found a line that cannot be keyed; the message names the line.
class PasteError : public VornelError {
public:
    using VornelError::VornelError;
};

} // namespace vornel
