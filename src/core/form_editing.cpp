// The tape editing commands: Edit, Insert, Delete, Rewind and ClearTape. Each changes the tape
// after the fact and then works the subtotals, the total and Accumulator out again from the
// lines; ClearTape resets them instead. None of them reads the tape's marks to set PendingOp:
// the next amount keyed is combined by the PendingOp that stood before.
#include <optional>
#include <string>

#include "core/blanks.h"
#include "core/editform.h"
#include "core/errors.h"
#include "core/form.h"

namespace vornel {

namespace {
// Rules, subtotal lines and total lines: Edit and Insert refuse them, Rewind passes over them.
bool isRuleOrResultLine(std::string_view line)
{
    return isTotalLine(line) || isSubtotalLine(line) || isTotalRule(line) || isSubtotalRule(line);
}

std::string withoutSeparators(std::string text)
{
    std::erase(text, ',');
    return text;
}

// What the amount dialog ends with on OK: the amount read from its text, and its OpSign.
struct DialogAnswer {
    Amount amount;
    Operator op;
};

// Shows the amount dialog for `use`, opened with the operator `op` and the text `text`; nothing
// when it is cancelled. A text that reads as no amount throws.
std::optional<DialogAnswer> askAmount(Dialogs& dialogs, EditFormUse use, Operator op,
                                      const std::string& text)
{
    EditForm& dialog = dialogs.editForm();
    dialog.OpSign = op;
    dialog.setText(text);
    dialogs.describeEditForm(use);
    if (dialogs.showEditForm() != ModalResult::Ok)
        return std::nullopt;
    const Amount x = ParseAmount(dialog.text());
    return DialogAnswer{x, dialog.OpSign};
}
} // namespace

// The dialog opens with the line's amount (trimmed, then without separators) and its mark, and
// on OK the line is written afresh in the precision mode now in force. A line with no operator
// mark, confirmed with Enter, is written with a blank and no mark after it.
void Form::EditButtonClick()
{
    const Step step(*this);
    try {
        const long sel = m_tape.selected();
        if (sel >= 0) {
            const std::string line = m_tape.lineText(sel);
            if (!isRuleOrResultLine(line)) {
                Operator op = Operator::None;
                std::string_view amount = line;
                if (hasOperatorMark(line)) {
                    op = operatorOfMark(line.back());
                    amount.remove_suffix(1);
                }
                if (const auto answer =
                        askAmount(m_platform.dialogs, EditFormUse::EditLine, op,
                                  withoutSeparators(std::string(trimBlanks(amount))))) {
                    std::string newLine;
                    if (answer->op == Operator::None) {
                        newLine = FormatTapeLine(' ', answer->amount, m_precision);
                        newLine.pop_back();
                    } else {
                        newLine =
                            FormatTapeLine(operatorMark(answer->op), answer->amount, m_precision);
                    }
                    m_tape.replace(sel, newLine);
                    RecalcTape();
                }
            }
        }
    } catch (const VornelError&) {
        // Nothing has been changed at that point; the command ends quietly.
    }
    focusEntry();
}

// The new line goes directly above the selected amount line, which moves down and stays
// selected: never below the last line, never between an amount line and the rule below it.
void Form::InsertButtonClick()
{
    const Step step(*this);
    try {
        const long sel = m_tape.selected();
        if (sel >= 0 && !isRuleOrResultLine(m_tape.line(sel))) {
            if (const auto answer =
                    askAmount(m_platform.dialogs, EditFormUse::InsertLine, Operator::Plus, "")) {
                m_tape.insert(
                    sel, FormatTapeLine(operatorMark(answer->op), answer->amount, m_precision));
                RecalcTape();
            }
        }
    } catch (const VornelError&) {
    }
    focusEntry();
}

// The tests run in this order: rules are refused; a line with "=" goes with the rule above it;
// a line with "<" goes with the rules above and below it and reopens the tape; any other line
// goes alone. A neighbour that does not exist (a loaded tape's first or last line) is simply
// not deleted. With no line selected the read fails and nothing changes.
void Form::DelButtonClick()
{
    const Step step(*this);
    try {
        const long sel = m_tape.selected();
        const std::string line = m_tape.lineText(sel);
        if (!isTotalRule(line) && !isSubtotalRule(line)) {
            // Where the selected line stands once the line above it has gone.
            const long afterAbove = sel > 0 ? sel - 1 : sel;
            if (isSubtotalLine(line)) {
                m_tape.remove(sel - 1);
                m_tape.remove(afterAbove);
                RecalcTape();
            } else if (isTotalLine(line)) {
                m_tape.remove(sel + 1);
                m_tape.remove(sel - 1);
                m_tape.remove(afterAbove);
                m_calculator.TapeClosed = false;
                EnableKeypad(true);
                RecalcTape();
            } else {
                m_tape.remove(sel);
                RecalcTape();
            }
        }
    } catch (const VornelError&) {
    }
    focusEntry();
}

// The nearest amount line at or above the selection becomes the last line, so a total block
// below it goes and the tape is open again. A search that passes above line 0 fails on the read
// and changes nothing.
void Form::RewindButtonClick()
{
    const Step step(*this);
    try {
        long i = m_tape.selected();
        if (i >= 0) {
            while (isRuleOrResultLine(m_tape.line(i)))
                --i;
            m_tape.removeFrom(i + 1);
            RecalcTape();
            m_calculator.TapeClosed = false;
            EnableKeypad(true);
        }
    } catch (const VornelError&) {
    }
    focusEntry();
}

// EntryTyped is left as it is.
void Form::ClearTapeButtonClick()
{
    const Step step(*this);
    m_tape.clear();
    m_platform.entry.setText("");
    focusEntry();
    m_calculator.Accumulator = 0;
    m_calculator.TapeClosed = false;
    EnableKeypad(true);
    m_calculator.PendingOp = Operator::None;
}

} // namespace vornel
