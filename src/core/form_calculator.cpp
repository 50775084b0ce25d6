// The arithmetic of the adding machine: an operator applied to the running value, the entry
// committed as an amount line, the subtotal under its rule, the total block that closes the
// tape, and the precision switch.
#include "core/form.h"

#include <cmath>

#include "core/blanks.h"
#include "core/errors.h"
#include "core/number/operation.h"

namespace vornel {

namespace {
// The top line the view is asked for once a line is added, or the tape closed: five lines back
// from the end. The tape holds its top to the last full view, so in a view of more than five
// rows the newest line then stands in the bottom row once the tape is longer than the view.
constexpr long kTopLinesFromEnd = 5;
long topBehindNewest(const Tape& tape)
{
    return static_cast<long>(tape.count()) - kTopLinesFromEnd;
}
} // namespace

Amount Form::ApplyOperation(char op, Amount left, Amount right) const
{
    return operationResult(op, left, right, m_precision);
}

void Form::EnterOperator(char op)
{
    const Step step(*this);
    EntryField& entry = m_platform.entry;
    if (PendingOp == 0) {
        // The first amount of a calculation; EntryTyped is left as it is.
        PendingOp = op;
        Accumulator = ParseAmount(entry.text());
        AddTapeLine(op, Accumulator);
        entry.setText("");
    } else if (EntryTyped) {
        Amount x = ParseAmount(entry.text());
        AddTapeLine(op, x);
        entry.setText("");
        EntryTyped = false;
        // On an overflow the line stays written while Accumulator and PendingOp keep their values.
        Accumulator = ApplyOperation(PendingOp, Accumulator, x);
        PendingOp = op;
    } else {
        // An operator pressed again without a new amount only replaces the pending one.
        PendingOp = op;
    }
}

void Form::btnEqualsClick()
{
    const Step step(*this);
    if (!TapeClosed) {
        EnterOperator('+');
        long last = static_cast<long>(m_tape.count()) - 1;
        std::string line = m_tape.lineText(last);
        if (!isSubtotalLine(line)) {
            // The line above a subtotal rule carries "+". An empty last line (a file can bring
            // one) has no mark to rewrite and is left as it is.
            if (!line.empty()) {
                line.back() = '+';
                m_tape.replace(last, line);
            }
            m_tape.append(kSubtotalRule);
            AddTapeLine('=', Accumulator);
        }
    }
    focusEntry();
}

void Form::ItogButtonClick()
{
    const Step step(*this);
    if (!TapeClosed) {
        m_tape.append(kTotalRule);
        AddTapeLine('<', Accumulator);
        m_tape.append(kTotalRule);
        TapeClosed = true;
        EnableKeypad(false);
    }
    m_tape.setTop(topBehindNewest(m_tape));
    focusEntry();
}

void Form::PrecisionGroupClick()
{
    EntryField& entry = m_platform.entry;
    Amount x = ParseAmount(entry.text());
    if (m_precision == ModeWhole) {
        entry.setText(std::string(trimBlanks(FixedText(x, 22, 0))));
        Accumulator = RoundToPrecision(Accumulator, 0);
    } else if (m_precision == ModeTwoDecimals) {
        entry.setText(std::string(trimBlanks(FixedText(x, 22, 2))));
        Accumulator = RoundToPrecision(Accumulator, 2);
    }
    focusEntry();
}

void Form::EnableKeypad(bool enabled)
{
    m_keypadEnabled = enabled;
    for (Control c : kKeypad)
        m_platform.window.setEnabled(c, enabled);
}

void Form::AddTapeLine(char mark, Amount amount)
{
    if (mark == 0)
        mark = ' ';
    m_tape.append(FormatTapeLine(mark, amount, m_precision));
    m_tape.setTop(topBehindNewest(m_tape));
}

} // namespace vornel
