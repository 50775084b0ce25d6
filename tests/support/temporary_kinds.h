// The two kinds of temporary file a save can write through, as the rows of a parameterised test:
// each test of a save that must hold for both runs once for each, named "unnamed" and "named".
#pragma once

#include <ostream>

#include "core/sys/temporary_file.h"

namespace vornel::testing {

struct TemporaryKindRow {
    const char* what;
    sys::TemporaryKind kind;
    friend void PrintTo(const TemporaryKindRow& row, std::ostream* os) { *os << row.what; }
};

inline constexpr TemporaryKindRow kTemporaryKinds[] = {
    {"unnamed", sys::TemporaryKind::Unnamed},
    {"named", sys::TemporaryKind::Named},
};

} // namespace vornel::testing
