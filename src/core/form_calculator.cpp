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

Amount Form::ApplyOperation(Operator op, Amount left, Amount right) const
{
    return operationResult(op, left, right, m_precision);
}

void Form::EnterOperator(Operator op)
{
    const Step step(*this);
    EntryField& entry = m_platform.entry;
    if (m_calculator.PendingOp == Operator::None) {
        // The first amount of a calculation; EntryTyped is left as it is.
        m_calculator.PendingOp = op;
        m_calculator.Accumulator = ParseAmount(entry.text());
        AddTapeLine(operatorMark(op), m_calculator.Accumulator);
        entry.setText("");
    } else if (m_calculator.EntryTyped) {
        Amount x = ParseAmount(entry.text());
        AddTapeLine(operatorMark(op), x);
        entry.setText("");
        m_calculator.EntryTyped = false;
        // On an overflow the line stays written while Accumulator and PendingOp keep their values.
        m_calculator.Accumulator =
            ApplyOperation(m_calculator.PendingOp, m_calculator.Accumulator, x);
        m_calculator.PendingOp = op;
    } else {
        // An operator pressed again without a new amount only replaces the pending one.
        m_calculator.PendingOp = op;
    }
}

void Form::btnEqualsClick()
{
    const Step step(*this);
    if (!m_calculator.TapeClosed) {
        EnterOperator(Operator::Plus);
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
            AddTapeLine('=', m_calculator.Accumulator);
        }
    }
    focusEntry();
}

void Form::ItogButtonClick()
{
    const Step step(*this);
    if (!m_calculator.TapeClosed) {
        m_tape.append(kTotalRule);
        AddTapeLine('<', m_calculator.Accumulator);
        m_tape.append(kTotalRule);
        m_calculator.TapeClosed = true;
        EnableKeypad(false);
    }
    m_tape.setTop(topBehindNewest(m_tape));
    focusEntry();
}

void Form::PrecisionGroupClick()
{
    EntryField& entry = m_platform.entry;
    Amount x = ParseAmount(entry.text());
    if (m_precision == PrecisionMode::Whole) {
        entry.setText(std::string(trimBlanks(FixedText(x, 22, 0))));
        m_calculator.Accumulator = RoundToPrecision(m_calculator.Accumulator, 0);
    } else if (m_precision == PrecisionMode::TwoDecimals) {
        entry.setText(std::string(trimBlanks(FixedText(x, 22, 2))));
        m_calculator.Accumulator = RoundToPrecision(m_calculator.Accumulator, 2);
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
