// Start-up: the time from starting the program until its main window is shown, against a
// minimal Qt Widgets program showing one empty window, started alternately in the same run
// under the offscreen platform. Prints the medians and their ratio (goal: at most 1.3).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
// Milliseconds from spawning `program` until it prints its first line.
double timeToShown(const char* program)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char* argv[] = {const_cast<char*>(program), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0)
        return -1;
    close(fds[1]);
    char buf[64];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    const auto shown = std::chrono::steady_clock::now();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (n <= 0 || std::strncmp(buf, "shown", 5) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(shown - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 21;
    std::vector<double> window, minimal;
    timeToShown(VORNEL_STARTUP_MINIMAL); // warms the file cache
    timeToShown(VORNEL_STARTUP_WINDOW);
    for (int i = 0; i < runs; ++i) {
        const double m = timeToShown(VORNEL_STARTUP_MINIMAL);
        const double w = timeToShown(VORNEL_STARTUP_WINDOW);
        if (m < 0 || w < 0) {
            std::fprintf(stderr, "startup_bench: a program did not report its window\n");
            return 1;
        }
        minimal.push_back(m);
        window.push_back(w);
    }
    const double mw = median(window), mm = median(minimal);
    std::printf("start-up until shown, median of %d: vornel %.1f ms, minimal Qt window %.1f ms, "
                "ratio %.2f (goal <= 1.30)\n",
                runs, mw, mm, mw / mm);
    return 0;
}
