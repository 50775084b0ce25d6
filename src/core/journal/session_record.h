// What a session's journal records hold: the changes of the tape's lines that a step made, the
// state beside the lines after it, a snapshot of the whole tape (the first record of a compacted
// journal), and the whole state at the window's close. A step records what the user changed;
// the lines that the recalculation derives from them are not written out, only that the
// recalculation ran, and reading the journal runs it again, which gives the same lines to the
// bit.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/form_state.h"
#include "core/number/amount.h"
#include "core/tape.h"

namespace vornel::journal {

// The longest line a record holds: far longer than any line the window writes, short enough that
// a damaged count of blanks cannot ask for more memory than a tape holds.
inline constexpr std::uint64_t kLongestLine = std::uint64_t{1} << 30;

// One change of the lines, in the order the step made them.
// The texts of the lines are views: into the tape's lines while a record is written, into the
// payload read while it is read back.
struct LinesInserted {
    std::size_t first;
    std::vector<std::string_view> lines;
};
struct LineReplaced {
    std::size_t index;
    std::string_view text;
};
struct LinesRemoved {
    std::size_t first;
    std::size_t count;
};
// The recalculation ran over the tape as it stood, in `precision`.
struct Recalculated {
    PrecisionMode precision;
};
using LineChange = std::variant<LinesInserted, LineReplaced, LinesRemoved, Recalculated>;

// Each record says when it was written, in nanoseconds since 1970 by the system's clock: the
// last one tells when its session ended.

// A journaled command: the changes of the lines, then the state beside them.
struct StepRecord {
    std::vector<LineChange> changes;
    BesideLines after;
    std::int64_t time = 0;
};
// The whole tape and the state beside it.
struct SnapshotRecord {
    std::vector<std::string_view> lines;
    BesideLines beside;
    std::int64_t time = 0;
};
// The window closed, with this state beside the lines (the entry's text, caret and selection as
// they stood, typed since the last step or not), and what the list of recent tapes shows of it.
struct EndRecord {
    BesideLines beside;
    std::int64_t time = 0;
    std::uint64_t lineCount = 0;
    // The last subtotal or total line of the tape, as shown; empty when it has none.
    std::string_view lastResult;
};
using Record = std::variant<StepRecord, SnapshotRecord, EndRecord>;

// Writes a step's record as its changes come, with the bytes that encode() gives the same
// StepRecord, so that a command hands over its changes without gathering them first: the
// changes in order (each inserted() followed by the texts of its lines), then end().
class StepWriter {
public:
    // The record is made in `payload`, which is cleared first.
    StepWriter(std::string& payload, std::int64_t time);
    void inserted(std::size_t first, std::size_t count);
    void line(std::string_view text);
    void replaced(std::size_t index, std::string_view text);
    void removed(std::size_t first, std::size_t count);
    void recalculated(PrecisionMode precision);
    void end(const BesideLines& after);

private:
    std::string& m_payload;
};

// Numbers are written in as few bytes as they need, and a line's leading blanks as their count,
// so that a committed amount takes a record of about fifty bytes.
std::string encode(const Record& record);
// The record a payload holds, its texts pointing into `payload` or, for a text whose leading
// blanks are put back, into `store`, which must outlive the record; throws std::invalid_argument
// for a payload that is none (which the journal's reader takes for a damaged record).
Record decode(std::string_view payload, std::deque<std::string>& store);
// The same into `record`, whose room is used again where it held a step; after a throw it holds
// no record to use. Without `snapshotLines` a snapshot's lines are checked, not kept: its
// `lines` stay empty, for SnapshotLines to read.
void decode(std::string_view payload, std::deque<std::string>& store, Record& record,
            bool snapshotLines = true);

// The lines of a snapshot's payload, which decode() has read whole, as a tape takes a file's
// lines: a batch's leading blanks are put back in a buffer used again for the next, so that a
// million lines take no memory but the tape's.
class SnapshotLines final : public LineSource {
public:
    explicit SnapshotLines(std::string_view payload);
    std::size_t nextLines(std::string_view* lines, std::size_t max) override;
    std::string* gatheredLine() override { return nullptr; }

private:
    std::string_view m_rest; // from the next line on
    std::size_t m_left = 0;
    std::string m_buffer;
};

} // namespace vornel::journal
