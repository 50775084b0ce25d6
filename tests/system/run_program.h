// Runs a built program of the project as a user's desktop starts it: in a folder of the test's
// choosing, with SIGPIPE at its default (whatever the test runner set), its output gathered,
// and killed when it hangs, so that a hang is a failed test and not a stuck run.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vornel::testing {

struct ProgramRun {
    std::string out;
    std::string err;
    // "exit N", "signal N", or "hung" when it was still running at the deadline.
    std::string status;
};

// Starts `argv` in `folder` with `env` added to the environment and waits for its end.
ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& env, std::chrono::milliseconds deadline);

// Starts `argv` and returns its process id at once; the caller waits for it.
int startProgram(const std::vector<std::string>& argv, const std::string& folder,
                 const std::vector<std::string>& env, const std::string& outPath,
                 const std::string& errPath);

// Waits for `pid` until `deadline`; kills it then. The status as in ProgramRun.
std::string waitProgram(int pid, std::chrono::milliseconds deadline);

} // namespace vornel::testing
