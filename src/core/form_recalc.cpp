// The recalculation of the whole tape: Accumulator, every subtotal line and the total line worked
// out again from the amount lines, which are read and never rewritten.
//
// The walk reads each line's facts (line_facts.h), not its text; only a long line is parsed on
// the way. In mode "2" a running result that is a whole number of cents is kept as an integer
// while amounts of whole cents are added and subtracted below 10^15: the 80-bit sum of two such
// amounts rounded to cents is the amount of the integer sum, so both give the same bits. In mode
// "F" the steps of a stretch of amount lines are not checked one by one: a result that is a
// number after the stretch was one after every step of it, and a stretch that ends in no number
// is walked again step by step, so that a fault is reported at its own line.
#include <vector>

#include "core/errors.h"
#include "core/form.h"
#include "core/line_facts.h"
#include "core/number/operation.h"

namespace vornel {

namespace {

using namespace facts;

// A subtotal line or the total line, rewritten once the walk has ended.
struct Rewrite {
    long line;
    char mark;
    Amount value;
};

// Mode is ModeWhole, ModeTwoDecimals or ModeFloating (which stands for every mode that does not
// round); `precision` is the mode in force, for the steps.
template <int Mode> class Walk {
public:
    Walk(const Tape& tape, int precision) : m_tape(tape), m_precision(precision) {}

    // Walks the tape; a fault of the arithmetic throws, with the running result left at the
    // value reached.
    void run();

    Amount running() const { return m_inCents ? static_cast<Amount>(m_cents) / 100 : m_running; }
    // In tape order.
    std::vector<Rewrite> rewrites;

private:
    // A stretch of amount lines in mode "F", walked without checks.
    struct Stretch {
        const char* record;
        Amount running;
        NextOp op;
    };

    void step(NextOp op, Amount x)
    {
        if constexpr (Mode == ModeTwoDecimals) {
            const Amount result = operationResult(operatorChar(op), running(), x, m_precision);
            m_running = result;
            m_inCents = exactCents(result, m_cents);
        } else {
            m_running = operationResult(operatorChar(op), m_running, x, m_precision);
        }
    }
    void amountStep(const char* record)
    {
        const auto head = static_cast<unsigned char>(*record);
        if constexpr (Mode == ModeTwoDecimals) {
            if (m_inCents && m_op <= Minus && kindOf(head) != Value) {
                std::int64_t cents;
                if (kindOf(head) == Cents32) {
                    std::int32_t c;
                    std::memcpy(&c, record + 1, sizeof c);
                    cents = c;
                } else {
                    std::memcpy(&cents, record + 1, sizeof cents);
                }
                const std::int64_t sum = m_op == Plus ? m_cents + cents : m_cents - cents;
                if (sum > -kCentsLimit && sum < kCentsLimit) {
                    m_cents = sum;
                    m_op = nextOpOf(head);
                    return;
                }
            }
        }
        if constexpr (Mode == ModeFloating)
            m_running = unroundedResult(operatorChar(m_op), m_running, recordValue(record));
        else
            step(m_op, recordValue(record));
        m_op = nextOpOf(head);
    }
    // The amount lines from `record` on, as far as they go in the block, with the running
    // result in registers: in mode "2" those of whole cents added or subtracted while the result
    // is whole cents, in mode "F" all of them unchecked, in mode "0" all of them.
    void runAmounts(const char*& record, std::size_t& k, std::size_t lines)
    {
        if constexpr (Mode == ModeTwoDecimals) {
            if (!m_inCents)
                return;
            std::int64_t cents = m_cents;
            NextOp op = m_op;
            while (k < lines) {
                const auto head = static_cast<unsigned char>(*record);
                if (kindOf(head) != Cents32 || op > Minus)
                    break;
                std::int32_t c;
                std::memcpy(&c, record + 1, sizeof c);
                // Without a branch on the operator: -c is (c ^ -1) + 1.
                const std::int64_t minus = op;
                const std::int64_t sum = cents + ((c ^ -minus) + minus);
                if (!(sum > -kCentsLimit && sum < kCentsLimit))
                    break;
                cents = sum;
                op = nextOpOf(head);
                record += 1 + sizeof c;
                ++k;
            }
            m_cents = cents;
            m_op = op;
        } else {
            Amount running = m_running;
            NextOp op = m_op;
            while (k < lines) {
                const auto head = static_cast<unsigned char>(*record);
                const Kind kind = kindOf(head);
                if (kind < Cents32 || kind > Value)
                    break;
                const Amount x = recordValue(record);
                if constexpr (Mode == ModeFloating) {
                    running = unroundedResult(operatorChar(op), running, x);
                } else {
                    // Left in m_running before a step that may fail.
                    m_running = running;
                    running = operationResult(operatorChar(op), running, x, m_precision);
                }
                op = nextOpOf(head);
                record += recordSize(head);
                ++k;
            }
            m_running = running;
            m_op = op;
        }
    }
    // Mode "F": the stretch from `s` up to `end` walked again with every step checked, when its
    // result is no number.
    void checkStretch(const Stretch& s, const char* end)
    {
        if constexpr (Mode == ModeFloating) {
            if (std::isfinite(m_running))
                return;
            m_running = s.running;
            m_op = s.op;
            for (const char* r = s.record; r != end;
                 r += recordSize(static_cast<unsigned char>(*r))) {
                step(m_op, recordValue(r));
                m_op = nextOpOf(static_cast<unsigned char>(*r));
            }
        } else {
            (void)s;
            (void)end;
        }
    }
    void textStep(long i)
    {
        const std::string_view line = m_tape.line(i);
        const std::string_view text = amountText(line);
        step(m_op, parsePlainAmount(text));
        m_op = isBareZero(text) ? Plus : nextOpFor(lineMark(line));
    }

    const Tape& m_tape;
    const int m_precision;
    Amount m_running = 0;
    NextOp m_op = Plus;
    // Mode "2": the running result is m_cents / 100 while m_inCents.
    bool m_inCents = Mode == ModeTwoDecimals;
    std::int64_t m_cents = 0;
};

template <int Mode> void Walk<Mode>::run()
{
    const std::size_t count = m_tape.count();
    bool stepOver = false; // the line below a subtotal rule, when it opens the next block
    for (std::size_t b = 0; b < m_tape.blockCount(); ++b) {
        const Tape::BlockFacts block = m_tape.blockFacts(b);
        const char* record = block.records.data();
        std::size_t k = 0;
        if (stepOver) {
            record += recordSize(static_cast<unsigned char>(*record));
            k = 1;
            stepOver = false;
        }
        Stretch stretch{record, m_running, m_op};
        while (k < block.lines) {
            runAmounts(record, k, block.lines);
            if (k == block.lines)
                break;
            const auto head = static_cast<unsigned char>(*record);
            const Kind kind = kindOf(head);
            if (kind >= Cents32 && kind <= Value) {
                amountStep(record);
                record += recordSize(head);
                ++k;
                continue;
            }
            checkStretch(stretch, record);
            const auto i = static_cast<long>(block.first + k);
            if (kind == TotalRule) {
                if (static_cast<std::size_t>(i) + 1 < count)
                    rewrites.push_back({i + 1, '<', running()});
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
                m_op = Plus;
                record += 1;
                ++k;
                if (k < block.lines) {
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

template <int Mode> void recalcTape(Tape& tape, int precision, Amount& accumulator)
{
    Walk<Mode> walk(tape, precision);
    try {
        walk.run();
    } catch (const VornelError&) {
        // A fault of the arithmetic: the walk ends quietly where it stands.
    }
    // The lines exist: the walk wrote down only lines below a rule within the tape. A line that
    // would get the text it has is left alone unless it is selected, which the rewrite ends.
    for (const Rewrite& r : walk.rewrites) {
        const std::string text = FormatTapeLine(r.mark, r.value, precision);
        if (tape.line(r.line) != text || tape.selected() == r.line)
            tape.replace(r.line, text);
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
void Form::RecalcTape()
{
    switch (m_precision) {
    case ModeWhole:
        recalcTape<ModeWhole>(m_tape, m_precision, Accumulator);
        break;
    case ModeTwoDecimals:
        recalcTape<ModeTwoDecimals>(m_tape, m_precision, Accumulator);
        break;
    default:
        recalcTape<ModeFloating>(m_tape, m_precision, Accumulator);
        break;
    }
}

} // namespace vornel
