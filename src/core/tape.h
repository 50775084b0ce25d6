// The tape: the ordered lines of the tape view, its one selected line and its top visible line,
// and the tests that tell the kinds of line apart. The tape has no store but these lines; every
// part of the program that needs to know what was calculated reads them back.
//
// Lines are kept in blocks of a few hundred, each block one buffer of text with the offsets of
// its lines, so that a tape of a million lines costs little more than its text and an edit in
// the middle moves only one block. The offsets are 16-bit while a block's text is below 64 KiB
// and 32-bit after (line_ends.h): a block of more than one line holds less than 4 GiB of text, and
// a line that would take it past that starts a block of its own, where the line's end is the end of
// the block's text, so that a line of any length stays whole. Beside its text each line keeps what
// the recalculation needs of it (line_facts.h), made when the line is written, so that a
// recalculation reads no text. A copy of the tape shares its blocks, each copied before it changes
// while another tape shares it.
//
// While a record is open the tape keeps every change of its lines with what undoes it (the old
// text of a line replaced or removed), so that an undo step costs what the command changed, not
// the tape; and it keeps where the recalculation's walk stood at the start of each block, so that
// a recalculation after a change goes on from the last point above the change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_ends.h"
#include "core/number/amount.h"
#include "core/number/operator.h"

namespace vornel {

// The whole rows of the tape view in the window: its list box of 369 pixels holds 19 rows of 19
// pixels. A view of another height tells the tape its rows (setViewRows).
inline constexpr int kTapeViewRows = 19;

// "------------------------": a subtotal rule is exactly 24 dashes; a 25th makes it an amount line.
inline constexpr std::string_view kSubtotalRule = "------------------------";
// "************************": a total rule is exactly 24 stars.
inline constexpr std::string_view kTotalRule = "************************";

// Inline: the walks over a long tape ask these of every line.
inline bool isTotalRule(std::string_view line)
{
    return line == kTotalRule;
}
inline bool isSubtotalRule(std::string_view line)
{
    return line == kSubtotalRule;
}
// Contains "=" anywhere.
inline bool isSubtotalLine(std::string_view line)
{
    return line.find('=') != std::string_view::npos;
}
// Contains "<" anywhere.
inline bool isTotalLine(std::string_view line)
{
    return line.find('<') != std::string_view::npos;
}
// "+", "-", "*" or "/".
inline bool isOperatorChar(char c)
{
    return c == '+' || c == '-' || c == '*' || c == '/';
}
// The mark: the last character; 0 for an empty line.
inline char lineMark(std::string_view line)
{
    return line.empty() ? '\0' : line.back();
}
inline bool hasOperatorMark(std::string_view line)
{
    return isOperatorChar(lineMark(line));
}

// Told of every change, so that a window's list can follow the tape.
class TapeObserver {
public:
    virtual ~TapeObserver() = default;
    virtual void linesInserted(std::size_t first, std::size_t count) = 0;
    virtual void linesRemoved(std::size_t first, std::size_t count) = 0;
    virtual void lineChanged(std::size_t index) = 0;
    virtual void selectionChanged(long selected) = 0;
    virtual void topChanged(long top) = 0;
};

// Where the recalculation's walk stood before a line: what it had worked out from the lines
// above, which is all it needs of them to go on from there.
struct WalkPoint {
    std::size_t line;
    Amount running;
    Amount subtotal; // the value of the subtotal line, when the line is one to step over
    std::int64_t integer;
    Operator op;
    bool onInteger;
    bool stepOver; // the line is the subtotal line below a rule
};

// The walk's points in line order, each standing while no line above it changes, and the
// precision mode they were walked in.
struct WalkPoints {
    std::optional<PrecisionMode> precision;
    std::vector<WalkPoint> points;
};

// Where the lines of a load come from, a batch at a time.
class LineSource {
public:
    // Puts up to `max` (at least 1) next lines into `lines`, valid until the next call, and
    // returns their number; 0 at the end. Throws on a failure.
    virtual std::size_t nextLines(std::string_view* lines, std::size_t max) = 0;
    // When the last batch was a single line gathered in a string of its own, exactly that
    // line's bytes, the string, which the tape may take over; else null.
    virtual std::string* gatheredLine() = 0;

protected:
    ~LineSource() = default;
};

// The lines with the tape view's operations. Reading or replacing a line that does not exist
// throws ListIndexError; deleting one does nothing.
class Tape {
    struct Block;
    using BlockRef = std::shared_ptr<Block>;

public:
    // The selected and the top line, as the undo history keeps them beside the changes of the
    // lines.
    class State {
    public:
        State() = default;
        State(long selected, long top) : m_selected(selected), m_top(top) {}
        long selected() const { return m_selected; }
        long top() const { return m_top; }
        bool sameAs(const State& other) const
        {
            return m_selected == other.m_selected && m_top == other.m_top;
        }

    private:
        friend class Tape;
        long m_selected = -1;
        long m_top = 0;
    };

    // The changes of the lines while a record was open, in order, with the old text of every
    // line replaced or removed; lines removed at the end keep their whole blocks.
    class Changes {
    public:
        bool empty() const { return m_entries.empty(); }
        // The bytes these changes hold, what keeping them costs.
        std::size_t bytes() const;

    private:
        friend class Tape;
        enum Kind : unsigned char { Inserted, Replaced, Removed };
        struct Entry {
            std::size_t index;
            std::size_t count;
            std::uint32_t blocks; // of the lines removed, those kept as whole blocks
            Kind kind;
        };
        std::string_view oldLine(std::size_t k) const
        {
            const std::size_t begin = k == 0 ? 0 : m_ends[k - 1];
            return std::string_view(m_text).substr(begin, m_ends[k] - begin);
        }

        std::vector<Entry> m_entries;
        std::string m_text;              // the old lines, one after the other
        std::vector<std::size_t> m_ends; // the end of each old line in m_text
        std::vector<BlockRef> m_blocks;  // blocks of lines removed at the end
        std::size_t m_joinFrom = 0;      // an insertion may join the entries from here on
    };
    // The changes of the lines going forward, in order, with the new text of every line
    // inserted or replaced, for a journal that makes them again: kept while keepForward() is on,
    // until the journal has read them (forward()) and clearForward() lets them go. The lines that
    // the recalculation rewrites are not kept, only that it ran (noteRecalculated), as running it
    // again gives the same lines.
    class Forward {
    public:
        enum Kind : unsigned char { Inserted, Replaced, Removed, Recalculated };
        struct Entry {
            Kind kind;
            PrecisionMode precision; // of a recalculation
            std::size_t index;       // the first line inserted, replaced or removed
            std::size_t count;       // lines inserted (their texts) or removed; 1 replaced
            std::size_t firstText;   // the first of its texts
        };
        bool empty() const { return m_entries.empty(); }
        const std::vector<Entry>& entries() const { return m_entries; }
        // The bytes of all the texts, and how many there are.
        std::size_t textBytes() const { return m_text.size(); }
        std::size_t textCount() const { return m_ends.size(); }
        std::string_view text(std::size_t k) const
        {
            const std::size_t begin = k == 0 ? 0 : m_ends[k - 1];
            return std::string_view(m_text).substr(begin, m_ends[k] - begin);
        }

    private:
        friend class Tape;
        std::vector<Entry> m_entries;
        std::string m_text;              // the new lines, one after the other
        std::vector<std::size_t> m_ends; // the end of each in m_text
    };

    // Where a record stands, to take back what follows.
    struct ChangeMark {
        std::size_t entries;
        std::size_t lines;
        std::size_t blocks;
        std::size_t forwardEntries;
        std::size_t forwardTexts;
    };

    explicit Tape(int viewRows = kTapeViewRows);
    // A smaller limit of a block's text than the 32-bit offsets allow, for the tests of the
    // blocks' boundaries.
    Tape(int viewRows, std::size_t blockTextLimit);

    std::size_t count() const { return m_count; }

    // The lines as they stand now, for another thread to read while this tape goes on changing:
    // it shares the tape's blocks, and the tape copies a shared block before it changes one.
    class Frozen {
    public:
        std::size_t count() const { return m_count; }
        template <class F> void forEachLine(F f) const
        {
            for (const auto& b : m_blocks)
                for (std::size_t k = 0; k < b->ends.size(); ++k)
                    f(blockLine(*b, k));
        }

    private:
        friend class Tape;
        std::vector<std::shared_ptr<const Block>> m_blocks;
        std::size_t m_count = 0;
    };
    Frozen frozen() const
    {
        Frozen f;
        f.m_blocks.assign(m_blocks.begin(), m_blocks.end());
        f.m_count = m_count;
        return f;
    }
    bool empty() const { return m_count == 0; }

    // Line i; throws ListIndexError for i < 0 or i >= count. Inline for the line in the block of
    // the last read, as a walk over the tape reads them.
    std::string_view line(long i) const
    {
        const std::size_t b = m_lastBlock;
        if (i >= 0 && b < m_blocks.size() && static_cast<std::size_t>(i) >= m_blockStart[b]) {
            const std::size_t index = static_cast<std::size_t>(i) - m_blockStart[b];
            if (index < m_blocks[b]->ends.size())
                return blockLine(*m_blocks[b], index);
        }
        return locatedLine(i);
    }
    std::string lineText(long i) const { return std::string(line(i)); }

    void append(std::string_view text);
    // Appends many lines at once, as appendLinesFrom() does.
    void appendLines(const std::vector<std::string_view>& lines);
    // Appends the lines that `source` gives until its end, with one notice to the observer for
    // all of them; when the source throws, the lines given before stay appended and are
    // noticed, and the error goes on. Each block is made at the size of its lines, so that a
    // loaded tape holds no room to spare, and a gathered line is taken over, not copied.
    void appendLinesFrom(LineSource& source);
    // Appends the lines of `other` with one notice to the observer, sharing its blocks with it
    // until either changes them, so that no line is copied nor its facts worked out again.
    void appendLinesOf(const Tape& other);
    void insert(long i, std::string_view text);
    // Throws ListIndexError for i < 0 or i >= count.
    void replace(long i, std::string_view text);
    void remove(long i);
    // Removes every line from `first` to the end, as remove() would one by one, with one
    // notice to the observer; nothing when first >= count.
    void removeFrom(long first);
    void clear();

    // The selected line, or -1.
    long selected() const { return m_selected; }
    // Selects line i and scrolls only as far as needed to show it; throws ListIndexError when
    // the line does not exist.
    void select(long i);

    // The top visible line; the view shows viewRows() rows.
    long top() const { return m_top; }
    int viewRows() const { return m_viewRows; }
    void setViewRows(int rows);
    // Makes line i the top visible line, limited to 0 .. max(0, count - rows); a negative i
    // changes nothing.
    void setTop(long i);
    // Scrolls as far as needed to show line i (no change when it is shown already).
    void scrollToShow(long i);

    void setObserver(TapeObserver* observer) { m_observer = observer; }

    // The selected and the top line; restore() puts them back, the top line limited to the
    // view's range as it is now and a selected line that is no longer there selecting none.
    State state() const;
    void restore(const State& state);

    // From now on every change of the lines is kept, until takeChanges() hands them over.
    void recordChanges();
    Changes takeChanges();
    ChangeMark changeMark();
    // Takes back the changes kept since `mark`, which are kept no more.
    void rollBack(const ChangeMark& mark);
    // Whether the lines stand as they stood before `changes`, decided in the time of the
    // changes: for changes that only replace lines, and for those that begin with removing every
    // line (a load); any other change of the lines is taken for a change.
    bool leftAsItWas(const Changes& changes) const;
    // Undoes `changes`, the last first, telling the observer of each line as it changes; the
    // undoing is kept as any change while a record is open.
    void undo(Changes changes);

    // From now on (or no more) the changes going forward are kept, until clearForward().
    void keepForward(bool on);
    const Forward& forward() const { return m_forward; }
    // Keeps the memory for the next command's changes.
    void clearForward();
    // Where the changes going forward stand; forgetForwardSince() drops those kept after it,
    // for a command that left the lines as they were.
    struct ForwardMark {
        std::size_t entries;
        std::size_t texts;
    };
    ForwardMark forwardMark() const
    {
        return {m_forward.m_entries.size(), m_forward.m_ends.size()};
    }
    void forgetForwardSince(const ForwardMark& mark) { truncateForward(mark.entries, mark.texts); }
    // The recalculation ran in `precision`: the lines it rewrote (rewriteResult) are not kept.
    void noteRecalculated(PrecisionMode precision);

    // Rewrites line i as replace() does, for a line that the walk steps over (the line below a
    // rule): the walk's points below it stand. `record`, when the walk knows it, is where the
    // line's record starts in its block's facts (kNoRecord: not known), which spares looking
    // for it. Returns how many bytes the line's record grew (or shrank, below 0).
    static constexpr std::size_t kNoRecord = std::size_t(-1);
    std::ptrdiff_t rewriteResult(long i, std::string_view text, std::size_t record = kNoRecord);
    WalkPoints& walkPoints() { return m_walk; }
    // The block that holds line i < count.
    std::size_t blockOf(std::size_t i) const { return locate(i).block; }

    // Bytes held for the text, the index and the lines' facts, for the memory benchmark.
    std::size_t memoryUsed() const;

    // The lines of one block for the recalculation's walk: the index of the first, their number
    // and the records of their facts one after the other (line_facts.h). Blocks are numbered
    // from 0 in tape order; any change of the tape may renumber them.
    struct BlockFacts {
        std::size_t first;
        std::size_t lines;
        std::string_view records;
    };
    std::size_t blockCount() const { return m_blocks.size(); }
    BlockFacts blockFacts(std::size_t block) const
    {
        return {m_blockStart[block], m_blocks[block]->ends.size(), m_blocks[block]->facts};
    }

private:
    struct Block {
        std::string text;  // the lines' bytes, one after the other
        LineEnds ends;     // end offset of each line in text
        std::string facts; // the record of each line's facts, in line order
    };
    struct Position {
        std::size_t block;
        std::size_t index; // within the block
    };

    Position locate(std::size_t i) const;
    std::string_view locatedLine(long i) const;
    static std::string_view blockLine(const Block& b, std::size_t index)
    {
        const std::size_t begin = index == 0 ? 0 : b.ends[index - 1];
        return std::string_view(b.text).substr(begin, lineEnd(b, index) - begin);
    }
    // The last line ends with the text: a block's only line may pass the 32-bit offsets.
    static std::size_t lineEnd(const Block& b, std::size_t index)
    {
        return index + 1 == b.ends.size() ? b.text.size() : b.ends[index];
    }
    Block& writable(std::size_t block);
    void insertIntoBlock(std::size_t block, std::size_t index, std::string_view text);
    void splitBlock(std::size_t block);
    void splitBlockAt(std::size_t block, std::size_t index);
    bool passesLimit(const Block& b, std::size_t addedBytes) const
    {
        return !b.ends.empty() && b.text.size() + addedBytes > m_blockTextLimit;
    }
    void rebuildStarts(std::size_t fromBlock);
    void appendUnnoticed(std::string_view text);
    void appendBlock(BlockRef block);
    std::ptrdiff_t replaceLine(long i, std::string_view text, bool result, std::size_t record);
    void removeLines(std::size_t first, std::size_t count);
    // Puts back old lines [line, line + lines) of `changes` at `index`, then `blocks` at the end.
    void reinsert(std::size_t index, const Changes& changes, std::size_t line, std::size_t lines,
                  std::vector<BlockRef> blocks);
    // A change of the lines from line i on: the walk's points below it go.
    void touched(std::size_t i);
    void keepInserted(std::size_t index, std::size_t count);
    void keepOld(Changes::Kind kind, std::size_t index, std::string_view text);
    void keepRemovedEnd(std::size_t first, const Position& p);
    void forwardText(Forward::Kind kind, std::size_t index, std::string_view text);
    void forwardRemoved(std::size_t first, std::size_t count);
    void forwardBlock(std::size_t first, const Block& b);
    void truncateForward(std::size_t entries, std::size_t texts);
    long maxTop() const;
    void limitTop();

    std::vector<BlockRef> m_blocks;
    std::vector<std::size_t> m_blockStart; // first line index of each block
    std::size_t m_count = 0;
    long m_selected = -1;
    long m_top = 0;
    int m_viewRows;
    std::size_t m_blockTextLimit;
    TapeObserver* m_observer = nullptr;
    bool m_recording = false;
    Changes m_changes;
    bool m_forwarding = false;
    Forward m_forward;
    WalkPoints m_walk;
    mutable std::size_t m_lastBlock = 0; // cache for sequential reads
};

} // namespace vornel
