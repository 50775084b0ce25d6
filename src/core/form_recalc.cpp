// The recalculation of the whole tape: Accumulator, every subtotal line and the total line worked
// out again from the amount lines, which are read and never rewritten.
//
// The walk reads each line's facts (line_facts.h), not its text; only a long line is parsed on
// the way. In mode "2" a running result that is a whole number of cents is kept as an integer
// while amounts of whole cents are added and subtracted below 10^15: the 80-bit sum of two such
// amounts rounded to cents is the amount of the integer sum, so both give the same bits; in mode
// "0" likewise a running result of whole units, the sum rounded half away from zero. In mode
// "F" the steps of a stretch of amount lines are not checked one by one: a result that is a
// number after the stretch was one after every step of it, and a stretch that ends in no number
// is walked again step by step, so that a fault is reported at its own line.
//
// The walk keeps where it stood at the start of each block (the tape's walk points), and the
// tape drops the points below a line as it changes; a walk goes on from the last point that
// stands, as the lines above it are those it walked before and their subtotal lines are written.
#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "core/form.h"
#include "core/line_facts.h"
#include "core/number/operation.h"

namespace vornel {

namespace {

using namespace facts;

// A subtotal line or the total line, rewritten once the walk has ended, with where the walk
// found its record (the block and the offset in its facts), when it did.
struct Rewrite {
    long line;
    char mark;
    Amount value;
    std::size_t block = 0;
    std::size_t record = Tape::kNoRecord;
};

// Mode is Whole, TwoDecimals or Floating (which stands for every mode that does not round);
// `precision` is the mode in force, for the steps.
template <PrecisionMode Mode> class Walk {
public:
    Walk(const Tape& tape, PrecisionMode precision) : m_tape(tape), m_precision(precision) {}

    // Walks the tape from the last of `points`, keeping a point at the start of each block on
    // the way; a fault of the arithmetic throws, with the running result left at the value
    // reached.
    void run(std::vector<WalkPoint>& points);

    Amount running() const
    {
        if (!m_onInteger)
            return m_running;
        return Mode == PrecisionMode::TwoDecimals ? static_cast<Amount>(m_integer) / 100
                                                  : static_cast<Amount>(m_integer);
    }
    // In tape order.
    std::vector<Rewrite> rewrites;

private:
    // The modes that round keep a running result of whole cents ("2") or whole units ("0") as
    // an integer.
    static constexpr bool kOnIntegers =
        Mode == PrecisionMode::Whole || Mode == PrecisionMode::TwoDecimals;

    // A stretch of amount lines in mode "F", walked without checks.
    struct Stretch {
        const char* record;
        Amount running;
        Operator op;
    };

    // The running result `integer` after "+" (minus 0) or "-" (minus 1) with the amount of
    // `cents`, as the 80-bit step rounded to the mode gives it, put in `result`; false, with
    // `result` untouched, where integers cannot
    // stand for that step. Below 10^15 the 80-bit sum lies within 10^-4 of the exact sum, so
    // that its reading rounds as the exact one does: to the exact sum itself in cents, or half
    // away from zero in whole units, where a half is exact in both.
    static bool integerStep(std::int64_t integer, std::int64_t minus, std::int64_t cents,
                            std::int64_t& result)
    {
        // Without a branch on the operator: -cents is (cents ^ -1) + 1.
        const std::int64_t signedCents = (cents ^ -minus) + minus;
        if constexpr (Mode == PrecisionMode::TwoDecimals) {
            const std::int64_t sum = integer + signedCents;
            if (!(sum > -kCentsLimit && sum < kCentsLimit))
                return false;
            result = sum;
            return true;
        } else {
            const std::int64_t sum = integer * 100 + signedCents;
            if (!(sum > -kCentsLimit && sum < kCentsLimit))
                return false;
            const std::int64_t whole = sum >= 0 ? (sum + 50) / 100 : -((50 - sum) / 100);
            // A negative sum that rounds to zero gives a negative zero, which no integer holds.
            if (sum < 0 && whole == 0)
                return false;
            result = whole;
            return true;
        }
    }
    // Whether the 80-bit result is one that the integers hold, and which.
    static bool onInteger(Amount value, std::int64_t& integer)
    {
        if constexpr (Mode == PrecisionMode::TwoDecimals) {
            return exactCents(value, integer);
        } else {
            if (!(std::fabs(value) < static_cast<Amount>(kWholeCentsBound)) ||
                (value == 0 && std::signbit(value)))
                return false;
            integer = static_cast<std::int64_t>(value);
            return static_cast<Amount>(integer) == value;
        }
    }

    void step(Operator op, Amount x)
    {
        if constexpr (kOnIntegers) {
            const Amount result = operationResult(op, running(), x, m_precision);
            m_running = result;
            m_onInteger = onInteger(result, m_integer);
        } else {
            m_running = operationResult(op, m_running, x, m_precision);
        }
    }
    void amountStep(const char* record)
    {
        const auto head = static_cast<unsigned char>(*record);
        if constexpr (kOnIntegers) {
            if (m_onInteger && m_op <= Operator::Minus && kindOf(head) != Value) {
                if (integerStep(m_integer, m_op == Operator::Minus, recordCents(record),
                                m_integer)) {
                    m_op = nextOpOf(head);
                    return;
                }
            }
        }
        if constexpr (Mode == PrecisionMode::Floating)
            m_running = unroundedResult(m_op, m_running, recordValue(record));
        else
            step(m_op, recordValue(record));
        m_op = nextOpOf(head);
    }
    // The cents of a line of kind Cents24 or Cents32, put in `c`; false for any other line.
    // Without a branch between the two kinds, so that only the end of a run of such lines is
    // one: the four bytes after the head are read for either, which stay within the block's
    // facts as their string ends with a terminating 0.
    static bool shortCents(const char* record, std::int32_t& c)
    {
        const Kind kind = kindOf(static_cast<unsigned char>(*record));
        if (kind != Cents24 && kind != Cents32)
            return false;
        std::uint32_t bits;
        std::memcpy(&bits, record + 1, sizeof bits);
        const std::uint32_t low24 = bits << 8;
        // The sign bit of the 24 carried into the 32.
        c = kind == Cents24 ? static_cast<std::int32_t>(low24) >> 8
                            : static_cast<std::int32_t>(bits);
        return true;
    }
    // The size of such a record, worked out rather than looked up: the next line's record is
    // found only after it, line after line.
    static std::size_t shortCentsSize(unsigned char head)
    {
        return 1 + 3 + (kindOf(head) == Cents32);
    }
    // Mode "F": adds to `running` the lines of whole cents other than 0 under "+" or "-" from
    // `record` on, `op` the operator in effect. The step "-" with the amount of c is the step
    // "+" with the amount of -c to the bit, as the quotient by 100 rounds alike either side of
    // 0 and a - x is a + (-x); a 0 is left to amountStep, as a + 0 and a - 0 part at a negative
    // zero. Not inlined, and no line read in 80 bits, so that the running result stays in a
    // register: inlined into the walk it goes through memory at every line, several times
    // slower.
    [[gnu::noinline]] static Amount addCents(const char*& record, std::size_t& k, std::size_t lines,
                                             Amount running, Operator& op)
    {
        const char* r = record;
        std::size_t at = k;
        Operator next = op;
        while (at < lines) {
            const auto head = static_cast<unsigned char>(*r);
            std::int32_t c;
            if (!shortCents(r, c) || next > Operator::Minus || c == 0)
                break;
            const std::int64_t minus = next == Operator::Minus;
            const std::int64_t signedCents = (std::int64_t{c} ^ -minus) + minus;
            running += static_cast<Amount>(signedCents) / 100;
            next = nextOpOf(head);
            r += shortCentsSize(head);
            ++at;
        }
        record = r;
        k = at;
        op = next;
        return running;
    }
    // The amount lines from `record` on, as far as they go in the block, with the running
    // result in registers: in the modes "0" and "2" those of whole cents added or subtracted
    // while the result is an integer, in mode "F" those other than 0 added or subtracted,
    // unchecked; any other amount line is left to amountStep.
    void runAmounts(const char*& record, std::size_t& k, std::size_t lines)
    {
        if constexpr (kOnIntegers) {
            if (!m_onInteger)
                return;
            std::int64_t integer = m_integer;
            Operator op = m_op;
            while (k < lines) {
                const auto head = static_cast<unsigned char>(*record);
                std::int32_t c;
                if (!shortCents(record, c) || op > Operator::Minus ||
                    !integerStep(integer, op == Operator::Minus, c, integer))
                    break;
                op = nextOpOf(head);
                record += shortCentsSize(head);
                ++k;
            }
            m_integer = integer;
            m_op = op;
        } else {
            m_running = addCents(record, k, lines, m_running, m_op);
        }
    }
    // Mode "F": the stretch from `s` up to `end` walked again with every step checked, when its
    // result is no number.
    void checkStretch([[maybe_unused]] const Stretch& s, [[maybe_unused]] const char* end)
    {
        if constexpr (Mode == PrecisionMode::Floating) {
            if (std::isfinite(m_running))
                return;
            m_running = s.running;
            m_op = s.op;
            for (const char* r = s.record; r != end;
                 r += recordSize(static_cast<unsigned char>(*r))) {
                step(m_op, recordValue(r));
                m_op = nextOpOf(static_cast<unsigned char>(*r));
            }
        }
    }
    static void foundAt(Rewrite& r, std::size_t b, const Tape::BlockFacts& block,
                        const char* record)
    {
        r.block = b;
        r.record = static_cast<std::size_t>(record - block.records.data());
    }
    void textStep(long i)
    {
        const std::string_view line = m_tape.line(i);
        step(m_op, parsePlainAmount(amountText(line)));
        m_op = nextOpOfLine(line);
    }

    const Tape& m_tape;
    const PrecisionMode m_precision;
    Amount m_running = 0;
    Operator m_op = Operator::Plus;
    // While m_onInteger the running result is m_integer / 100 in mode "2", m_integer in "0".
    bool m_onInteger = kOnIntegers;
    std::int64_t m_integer = 0;
};

template <PrecisionMode Mode> void Walk<Mode>::run(std::vector<WalkPoint>& points)
{
    const std::size_t count = m_tape.count();
    std::size_t from = 0;
    bool stepOver = false; // the line below a subtotal rule, when it opens the next block
    if (!points.empty()) {
        const WalkPoint& p = points.back();
        from = p.line;
        m_running = p.running;
        m_integer = p.integer;
        m_op = p.op;
        m_onInteger = p.onInteger;
        stepOver = p.stepOver;
        if (stepOver)
            rewrites.push_back({static_cast<long>(from), '=', p.subtotal});
        // Kept again as the walk passes it.
        points.pop_back();
    }
    for (std::size_t b = from == 0 ? 0 : m_tape.blockOf(from); b < m_tape.blockCount(); ++b) {
        const Tape::BlockFacts block = m_tape.blockFacts(b);
        std::size_t k = from > block.first ? from - block.first : 0;
        const char* record = block.records.data() + recordOffset(block.records, k);
        points.push_back({block.first + k, m_running, stepOver ? rewrites.back().value : 0,
                          m_integer, m_op, m_onInteger, stepOver});
        if (stepOver) {
            foundAt(rewrites.back(), b, block, record);
            record += recordSize(static_cast<unsigned char>(*record));
            ++k;
            stepOver = false;
        }
        Stretch stretch{record, m_running, m_op};
        while (k < block.lines) {
            runAmounts(record, k, block.lines);
            if (k == block.lines)
                break;
            const auto head = static_cast<unsigned char>(*record);
            const Kind kind = kindOf(head);
            if (kind >= Cents24 && kind <= Value) {
                amountStep(record);
                record += recordSize(head);
                ++k;
                continue;
            }
            checkStretch(stretch, record);
            const auto i = static_cast<long>(block.first + k);
            if (kind == TotalRule) {
                if (static_cast<std::size_t>(i) + 1 < count) {
                    rewrites.push_back({i + 1, '<', running()});
                    if (k + 1 < block.lines)
                        foundAt(rewrites.back(), b, block, record + 1);
                }
                return;
            }
            // An empty line has no mark to read: the walk ends there.
            if (kind == Empty)
                return;
            if (kind == SubtotalRule) {
                // The line below becomes the subtotal line; a rule with no line below ends the
                // walk, as the line cannot be written.
                if (static_cast<std::size_t>(i) + 1 >= count)
                    return;
                rewrites.push_back({i + 1, '=', running()});
                // The rule counts as the amount 0, and the subtotal line is stepped over.
                step(m_op, 0);
                m_op = Operator::Plus;
                record += 1;
                ++k;
                if (k < block.lines) {
                    foundAt(rewrites.back(), b, block, record);
                    record += recordSize(static_cast<unsigned char>(*record));
                    ++k;
                } else {
                    stepOver = true;
                }
            } else {
                textStep(i);
                record += 1;
                ++k;
            }
            stretch = {record, m_running, m_op};
        }
        checkStretch(stretch, record);
    }
}

// The walk goes on from the last point that stands above the tape's end, and above the selected
// line: a subtotal line that is selected is rewritten, which ends the selection.
template <PrecisionMode Mode>
void recalcTape(Tape& tape, PrecisionMode precision, Amount& accumulator)
{
    WalkPoints& walked = tape.walkPoints();
    if (walked.precision != precision) {
        walked.points.clear();
        walked.precision = precision;
    }
    const std::size_t below =
        tape.selected() < 0 ? tape.count()
                            : std::min(tape.count(), static_cast<std::size_t>(tape.selected()) + 1);
    while (!walked.points.empty() && walked.points.back().line >= below)
        walked.points.pop_back();
    Walk<Mode> walk(tape, precision);
    try {
        walk.run(walked.points);
    } catch (const VornelError&) {
        // A fault of the arithmetic: the walk ends quietly where it stands.
    }
    // The lines exist: the walk wrote down only lines below a rule within the tape. A line that
    // would get the text it has is left alone unless it is selected, which the rewrite ends.
    // Where the walk found a line's record holds as long as the blocks stay as they were, once
    // the records rewritten before it in its block are allowed for.
    const std::size_t blocks = tape.blockCount();
    bool found = true; // every line rewritten so far with its record found
    std::size_t block = 0;
    std::ptrdiff_t grown = 0; // by the records rewritten before in `block`
    for (const Rewrite& r : walk.rewrites) {
        const std::string text = FormatTapeLine(r.mark, r.value, precision);
        if (tape.line(r.line) != text || tape.selected() == r.line) {
            found = found && r.record != Tape::kNoRecord && tape.blockCount() == blocks;
            std::size_t record = Tape::kNoRecord;
            if (found) {
                if (r.block != block) {
                    block = r.block;
                    grown = 0;
                }
                record = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(r.record) + grown);
            }
            grown += tape.rewriteResult(r.line, text, record);
        }
    }
    accumulator = walk.running();
}

} // namespace

// Each amount is combined with the running result by the mark of the line above it; the first
// one is added to 0. The line below a subtotal rule is overwritten with the running result and
// stepped over (it counts as the amount 0 under the mark above the rule). The walk stops at the
// first total rule and overwrites the line below it with the total; nothing further down is
// read. A fault ends the walk where it stands: the lines it rewrote up to there stay rewritten
// and Accumulator keeps the value reached. The lines are rewritten once the walk has ended, which
// reads none of them.
Amount recalculateTape(Tape& tape, PrecisionMode precision)
{
    Amount running = 0;
    switch (precision) {
    case PrecisionMode::Whole:
        recalcTape<PrecisionMode::Whole>(tape, precision, running);
        break;
    case PrecisionMode::TwoDecimals:
        recalcTape<PrecisionMode::TwoDecimals>(tape, precision, running);
        break;
    default:
        recalcTape<PrecisionMode::Floating>(tape, precision, running);
        break;
    }
    return running;
}

// The journal keeps that the recalculation ran, not the lines it rewrote: reading the journal
// runs it again.
void Form::RecalcTape()
{
    m_calculator.Accumulator = recalculateTape(m_tape, m_precision);
    m_tape.noteRecalculated(m_precision);
}

} // namespace vornel
