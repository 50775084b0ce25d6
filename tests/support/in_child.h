// Runs a piece of a test in a forked child, so that what it does to the process (a lost right, a
// hang, a crash) stays there, and brings back the text it returns. POSIX only: only the tests that
// the Windows build leaves out include it.
#pragma once

#include <csignal>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vornel::testing {

// What `body` returns, run in a forked child: "exception: WHAT" when it threw, "hung" when it
// was given `seconds` and did not end in that time, "child died of signal N" when it died.
inline std::string inChild(const std::function<std::string()>& body,
                           std::optional<unsigned> seconds = std::nullopt)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (seconds)
            ::alarm(*seconds);
        std::string r;
        try {
            r = body();
        } catch (const std::exception& e) {
            r = std::string("exception: ") + e.what();
        }
        (void)!::write(fds[1], r.data(), r.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        if (seconds && WTERMSIG(status) == SIGALRM)
            return "hung";
        return "child died of signal " + std::to_string(WTERMSIG(status));
    }
    return out;
}

} // namespace vornel::testing
