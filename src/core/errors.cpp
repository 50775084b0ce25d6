// Texts of the file and port errors, from the system's error number, and the error of a failed
// open, which looks at the folder.
#include "core/errors.h"

#include <cerrno>

#include "core/sys/posix_compat.h"

namespace vornel {

namespace {
std::string fileErrorText(int e)
{
    switch (e) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: // a folder opened as a file
        return "File access denied";
    default:
        return "I/O error " + std::to_string(e);
    }
}
} // namespace

FileError::FileError(int errorNumber)
    : VornelError(fileErrorText(errorNumber)), m_errno(errorNumber)
{
}

FileError::FileError(int errorNumber, const std::string& text)
    : VornelError(text), m_errno(errorNumber)
{
}

FileError FileError::invalidFilename(int errorNumber)
{
    return FileError(errorNumber, "Invalid filename");
}

FileError FileError::changedWhileRead()
{
    return FileError(EIO, "File changed while it was read");
}

FileError openError(const std::string& path, int errorNumber)
{
    if (errorNumber == ENOENT) {
        sys::FileStatus st;
        if (sys::statFile(sys::folderOf(path), st) != 0 || !S_ISDIR(st.st_mode))
            return FileError::invalidFilename(errorNumber);
    }
    return FileError(errorNumber);
}

} // namespace vornel
