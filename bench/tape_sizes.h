// The tape sizes a benchmark of a command runs at, to show how its cost grows.
#pragma once

#include <vector>

namespace vornel::bench {

// Ten thousand to ten million lines, each ten times the one before.
inline const std::vector<long> kTapeSizes = {10000, 100000, 1000000, 10000000};

} // namespace vornel::bench
