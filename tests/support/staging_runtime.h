// A runtime folder of the test's own on a memory file system, given as XDG_RUNTIME_DIR while it
// lives, so that the journal's staging files go there and nowhere else; the variable is put back
// after. Where /dev/shm is no tmpfs, skip() says so and nothing is changed.
#pragma once

#include <sys/statfs.h>
#include <unistd.h>

#include <linux/magic.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vornel::testing {

class StagingRuntime {
public:
    StagingRuntime()
    {
        struct statfs fs{};
        if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) {
            m_skip = "/dev/shm is no tmpfs: the journal would not be staged in memory";
            return;
        }
        m_dir =
            std::filesystem::path("/dev/shm") /
            ("vornel-runtime-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all);
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            m_old = old;
        ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    ~StagingRuntime()
    {
        if (m_dir.empty())
            return;
        if (m_old)
            ::setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    StagingRuntime(const StagingRuntime&) = delete;
    StagingRuntime& operator=(const StagingRuntime&) = delete;

    const std::string& skip() const { return m_skip; }
    // The folder given as XDG_RUNTIME_DIR.
    const std::filesystem::path& path() const { return m_dir; }
    // Where the staging files are: $XDG_RUNTIME_DIR/vornel.
    std::filesystem::path stagingFolder() const { return m_dir / "vornel"; }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    std::filesystem::path m_dir;
    std::optional<std::string> m_old;
    std::string m_skip;
};

// No staging folder while it lives (XDG_RUNTIME_DIR unset, put back after): the records go
// straight into the session file's pages, so that a test reads there what the window wrote the
// moment it wrote it.
class NoStaging {
public:
    NoStaging()
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            m_old = old;
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    ~NoStaging()
    {
        if (m_old)
            ::setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
    }
    NoStaging(const NoStaging&) = delete;
    NoStaging& operator=(const NoStaging&) = delete;

private:
    std::optional<std::string> m_old;
};

} // namespace vornel::testing
