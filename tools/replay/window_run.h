// Starts the Qt application for vornel-replay --window and hands the window session to `run`.
#pragma once

#include <functional>
#include <string>

#include "script_runner.h"

namespace vornel::replay {

// The journal is kept in `journalFolder`, or in a private temporary folder when it is empty.
int runOnWindow(int argc, char** argv, const std::string& journalFolder,
                const std::function<int(ScriptRunner&)>& run);

} // namespace vornel::replay
