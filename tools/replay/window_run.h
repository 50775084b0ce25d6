// Starts the Qt application for vornel-replay --window and hands the window session to `run`.
#pragma once

#include <functional>

#include "script_runner.h"

namespace vornel::replay {

int runOnWindow(int argc, char** argv, const std::function<int(ScriptRunner&)>& run);

} // namespace vornel::replay
