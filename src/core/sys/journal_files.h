// The system's side of the journal: the user's state folder, the session files in it, and a
// session file reached through memory (journal::Medium).
//
// The folder is the user's own, 0700; its files are 0600. Nothing is followed out of it: the
// folder must not be a symbolic link, and each file is opened without following one and only when
// it is a regular file, so that a FIFO, a device or a link at a journal's name is passed over
// rather than opened. A running window holds a lock on its session file (flock; LockFileEx on
// Windows), so that no other window writes it and the others can tell it is running.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/journal/journal_writer.h"
#include "core/sys/file_descriptor.h"

namespace vornel::sys {

// $XDG_STATE_HOME/vornel when that is an absolute path, else ~/.local/state/vornel; on Windows
// %LOCALAPPDATA%\Vornel. Empty when neither the variable nor a home folder is there.
std::string defaultJournalFolder();

// What tells whether a file of the folder changed: its size, the time it was last written, a
// second time (when its entry last changed; on Windows, when it was made) and which file it is.
// A file with the same stamp as before holds what it held then.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0; // nanoseconds, or the system's own units
    std::int64_t changed = 0;
    std::uint64_t id = 0;
    bool operator==(const FileStamp&) const = default;
};

// A file of the folder as read: its bytes, whether a running window holds it, and its stamp as
// it was before it was read.
struct FolderFile {
    std::string bytes;
    bool inUse = false;
    FileStamp stamp;
};

class JournalFolder {
public:
    // Opens the folder, making it (and the folders above it that are missing) 0700 first. Throws
    // std::system_error, with the system's text, when it cannot be made or opened, is a
    // symbolic link or no folder, or belongs to another user; a folder of the user's own with
    // looser rights is made 0700.
    explicit JournalFolder(const std::string& path);
    ~JournalFolder();
    JournalFolder(const JournalFolder&) = delete;
    JournalFolder& operator=(const JournalFolder&) = delete;

    const std::string& path() const { return m_path; }

    // The names of the regular files and the other entries in the folder that end with
    // `suffix`, in no order.
    std::vector<std::string> names(const std::string& suffix) const;

    // A new file `name`, 0600, which must not exist, locked for this window. Throws
    // std::system_error.
    FileDescriptor createLocked(const std::string& name);

    // The file `name` when it is a regular file, read whole, and whether another window holds
    // it; none when it is missing, no regular file, or cannot be read (errno is left set).
    std::optional<FolderFile> read(const std::string& name) const;
    // The stamp of the regular file `name`, not opened; none when it is missing or no regular
    // file.
    std::optional<FileStamp> stamp(const std::string& name) const;

    // Gives `name` another name, `name` with ".damaged" and a number, so that what it holds is
    // kept for whoever wants to look and no window reads it again. Throws std::system_error.
    std::string setAside(const std::string& name);
    // Removes `name`; nothing when it is not there.
    void remove(const std::string& name);
    // Cuts the regular file `name` to `length` bytes when it is longer and no running window
    // holds it: a session that ended without a close leaves the room laid out ahead of its
    // records. Whether it was cut.
    bool cut(const std::string& name, std::size_t length);
    // Writes `bytes` as the file `name` the way a save writes a tape: a new file beside the old,
    // 0600, flushed to disk and then renamed over it. Throws std::system_error.
    void replace(const std::string& name, const std::string& bytes);

    // A session file reached through memory, for a journal::Writer; its descriptor (from
    // createLocked) is the medium's from then on.
    std::unique_ptr<journal::Medium> medium(FileDescriptor fd) const;
    // The same for the session file `name` (created with createLocked), whose records the
    // window's thread writes into a staging file in memory ($XDG_RUNTIME_DIR/vornel, tmpfs or
    // ramfs, the user's own, 0700), never into the disk's pages: a disk that is frozen or slow to
    // write back then holds up only the writer's thread, which copies them into the session
    // file. Without such a folder (it is missing, on a disk, or not the user's alone; and on
    // Windows) the same as medium(fd), the reason told once on the standard error.
    std::unique_ptr<journal::Medium> medium(FileDescriptor fd, const std::string& name) const;
    // Brings into each session file of the folder that no window holds the records that its
    // killed program had written into its staging file only, and removes the staging file; one
    // whose session file is gone is removed, and so are the staging files of folders that are
    // gone. Called before the folder's sessions are read. The first fault of the disk, as the
    // system's text (the staging file it met is kept for the next call); none when all went.
    std::optional<std::string> mergeStaged();

private:
    bool noteStagingFolder(int stageFolder) const;

    std::string m_path;
    FileDescriptor m_folder; // on POSIX, where the names are looked up
    // Begins the names of this folder's staging files: its device and inode.
    std::string m_stagePrefix;
};

// For tests: `stall` is called at the start of each call that reaches the folder or a file in it
// (opening the folder too, and a session file's medium), on whichever thread makes it, so that a
// test can hold the folder as a file system that stops answering would. Empty lets it be.
void setJournalFolderStall(std::function<void()> stall);

} // namespace vornel::sys
