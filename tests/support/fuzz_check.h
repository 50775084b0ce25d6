// The fuzz targets' invariant check: a broken invariant names its line and aborts, which
// libFuzzer takes as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vornel::testing {

inline void check(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken at %s:%d\n", file, line);
        std::abort();
    }
}

} // namespace vornel::testing
