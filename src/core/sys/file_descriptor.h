// An open file descriptor that is closed exactly once: by close(), which reports a failure, or
// quietly when it goes out of scope still open. An interrupted close is not tried again, since
// the descriptor is freed in any case (Linux) and may already belong to another open.
#pragma once

#include <utility>

namespace vornel::sys {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    ~FileDescriptor() { closeQuietly(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            closeQuietly();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return m_fd; }
    bool isOpen() const noexcept { return m_fd >= 0; }

    // Closes the descriptor now; nothing when it is not open. Throws FileError with the system's
    // error number when the close fails (the descriptor is closed all the same).
    void close();
    // Closes the descriptor, if open, whatever the close says.
    void closeQuietly() noexcept;
    // Gives the descriptor up to whatever closes it from now on (a directory stream).
    int release() noexcept { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

} // namespace vornel::sys
