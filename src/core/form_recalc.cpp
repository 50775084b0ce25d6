// The recalculation of the whole tape from its text: Accumulator, every subtotal line and the
// total line worked out again from the amount lines, which are read and never rewritten.
#include "core/errors.h"
#include "core/form.h"
#include "core/number/operation.h"

namespace vornel {

namespace {
// True when the text holds exactly one "0" once its thousands separators are gone; such an
// amount resets the operator in effect to "+".
bool isBareZero(std::string_view text)
{
    bool zero = false;
    for (char c : text) {
        if (c == ',')
            continue;
        if (c != '0' || zero)
            return false;
        zero = true;
    }
    return zero;
}
} // namespace

// Each amount is combined with the running result by the mark of the line above it; the first
// one is added to 0. The line below a subtotal rule is overwritten with the running result and
// stepped over (it counts as the amount 0 under the mark above the rule). The walk stops at the
// first total rule and overwrites the line below it with the total; nothing further down is
// read. Any error ends the walk where it stands: lines already rewritten stay rewritten and
// Accumulator keeps the value reached.
void Form::RecalcTape()
{
    // The running result is kept here on the way, where it can stay in a register, and is left
    // in Accumulator however the walk ends.
    Amount running = 0;
    try {
        char op = '+';
        long i = 0;
        while (i < static_cast<long>(m_tape.count())) {
            std::string_view line = m_tape.line(i);
            if (isTotalRule(line))
                break;
            // An empty line has no mark to read: the walk ends there.
            if (line.empty()) {
                Accumulator = running;
                return;
            }
            std::string_view amountText =
                hasOperatorMark(line) ? line.substr(0, line.size() - 1) : line;
            if (isSubtotalRule(line)) {
                ++i;
                m_tape.replace(i, FormatTapeLine('=', running, m_precision));
                amountText = "0";
            }
            Amount x = parsePlainAmount(amountText);
            running = operationResult(op, running, x, m_precision);
            // After a subtotal rule the amount text is "0", so the rewritten line's mark is not
            // read.
            op = isBareZero(amountText) ? '+' : lineMark(line);
            ++i;
        }
        if (i < static_cast<long>(m_tape.count()) && isTotalRule(m_tape.line(i)))
            m_tape.replace(i + 1, FormatTapeLine('<', running, m_precision));
    } catch (const VornelError&) {
        // A missing line or a fault of the arithmetic: the walk ends quietly.
    }
    Accumulator = running;
}

} // namespace vornel
