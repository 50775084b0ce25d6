// A session's end state rebuilt from its journal: the records read in order onto an empty tape,
// each step's changes of the lines made again and the recalculation run again where the step ran
// it. The first record that cannot be made (a change past the tape's end, a record that is no
// record) ends the rebuild, as a damaged record ends the reading: what was rebuilt before it
// stands.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/journal/session_record.h"
#include "core/tape.h"

namespace vornel::journal {

// Runs the recalculation over `tape` in `precision`, as the window's RecalcTape does.
using Recalculation = std::function<void(Tape& tape, PrecisionMode precision)>;

struct Rebuilt {
    BesideLines beside;
    // Whether any record was read: a journal with none leaves nothing to reopen.
    bool anyRecord = false;
    // Whether the window closed (an end record was last), rather than the program ending
    // without a word.
    bool closed = false;
    // The records that were made; fewer than given when one could not be.
    std::size_t recordsUsed = 0;
};

// Rebuilds onto `tape`, which must be empty.
Rebuilt rebuild(const std::vector<std::string_view>& payloads, Tape& tape,
                const Recalculation& recalculate);

} // namespace vornel::journal
