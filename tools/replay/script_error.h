// A fault of the script itself: vornel-replay stops with exit status 2 and names the line.
#pragma once

#include <stdexcept>

namespace vornel::replay {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vornel::replay
