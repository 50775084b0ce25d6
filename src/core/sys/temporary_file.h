// The temporary file of a save: the new tape file, written beside the file it replaces and given
// that file's name only when it is complete and on disk.
//
// No one else may ever open it, since it holds a whole copy of the tape. On Linux it has no name
// at all while it is written (O_TMPFILE in the target's folder); once complete it is linked under
// a temporary name and renamed over the target, which keeps the replacement atomic (a link cannot
// replace a file). Where the file system refuses O_TMPFILE, and on Windows, it is a named file
// created 0600 with O_EXCL.
//
// A save that is killed leaves nothing of an unnamed file. A named one stays behind, under a name
// that tells which file it was a save of: ".NAME.vornel-XXXXXXXX" beside NAME. The next save of
// NAME removes those, but only those that no save still has open: a save holds a lock on its
// temporary file (flock) from its creation to the rename, so that a save by another instance of
// the program, running at the same moment, keeps its file; a killed save's lock is gone with it.
#pragma once

#include <string>
#include <sys/types.h>

#include "core/sys/file_descriptor.h"

namespace vornel::sys {

enum class TemporaryKind {
    Unnamed, // O_TMPFILE where the system and the file system have it, else Named
    Named,
};

class TemporaryFile {
public:
    // Removes the stale temporary files of earlier saves of `target`, then creates the new one
    // in its folder. Throws FileError.
    explicit TemporaryFile(const std::string& target, TemporaryKind kind = TemporaryKind::Unnamed);
    // A file that was not made the target is closed and removed.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return m_fd.get(); }
    bool unnamed() const { return m_unnamed; }

    // Gives the complete file (written and flushed) the target's name, replacing the target.
    // Throws FileError; the target is then as it was.
    void replaceTarget();

private:
    void createNamed();

    std::string m_target;
    std::string m_folder;
    std::string m_name; // the temporary name, once the file has one
    FileDescriptor m_fd;
    bool m_unnamed = false;
};

// Whether `entry` (a name in a folder) is the temporary file of a save of `targetName`.
bool isTemporaryOf(const std::string& entry, const std::string& targetName);

// Removes the temporary files that earlier saves of `target` left in its folder and that no save
// holds open; returns how many it removed.
int removeStaleTemporaries(const std::string& target);

} // namespace vornel::sys
