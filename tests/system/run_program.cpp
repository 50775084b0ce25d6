// Starting the project's programs from the system tests with posix_spawn.
#include "run_program.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a program as a child process with its output sent to files, and turns its end into a short
// text such as "exit 0", "signal 11" or "hung". runProgram chains the steps: startProgram spawns
// the child and returns its pid, waitProgram polls until the child is reaped, and only then are
// the output files read and removed. A caller that uses startProgram alone has to reap the pid
// itself.
extern char** environ;

namespace vornel::testing {

namespace {
// A file that cannot be opened gives an empty string, not an error.
std::string readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
} // namespace

int startProgram(const std::vector<std::string>& argv, const std::string& folder,
                 const std::vector<std::string>& env, const std::string& outPath,
                 const std::string& errPath)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The caller's entries go first: where a name occurs twice, a lookup from the front, as getenv
    // does, finds the caller's value before the inherited one.
    std::vector<std::string> envStrings = env;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    // Pointers are taken only once envStrings is complete, since its growth may move the strings.
    std::vector<char*> envp;
    for (const auto& e : envStrings)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // File actions run in the order added, so relative output paths are opened from the caller's
    // folder, before the child changes to its own.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // A test runner may ignore SIGPIPE, and an ignored signal stays ignored across exec: the
    // program gets the default, as from a desktop's launcher.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A blocked signal would also stay blocked across exec, so the child starts with an empty
    // mask.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    // posix_spawn returns the error number itself and does not search PATH; argv needs at least
    // the program's path.
    int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

std::string waitProgram(int pid, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // The killed child is already reaped here, and reads as "hung", not "signal 9".
            return "hung";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& env, std::chrono::milliseconds deadline)
{
    // The names are fixed, so runs that overlap need separate folders.
    const std::string out = folder + "/.program.out";
    const std::string err = folder + "/.program.err";
    int pid = startProgram(argv, folder, env, out, err);
    ProgramRun run;
    run.status = waitProgram(pid, deadline);
    run.out = readAll(out);
    run.err = readAll(err);
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    return run;
}

} // namespace vornel::testing
