// Copy and paste with other programs. Copy tape gives the lines as shown; Copy amounts gives
// one line per amount, subtotal and total line for a spreadsheet: the amount without thousands
// separators, a TAB and the line's mark. Ctrl+C copies the entry field's selected text, or else
// the selected tape line's amount. A paste into the entry field types the clipboard's amount
// through the entry's own key handler, so that every rule of the field holds, and is taken
// whole or refused whole with a beep. Paste amounts keys a column of amounts, each followed by
// "+", as one undo step.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/form.h"

namespace vornel {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmedBlanks(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// The amount of an amount, subtotal or total line: the line without its mark, trimmed, with
// no thousands separators; none for a rule, an empty line or a line whose last character is
// no mark of these (a tape file can bring any line).
std::optional<std::string> lineAmount(std::string_view line, char& mark)
{
    if (isSubtotalRule(line) || isTotalRule(line) || line.empty())
        return std::nullopt;
    mark = line.back();
    if (!isOperatorChar(mark) && mark != '=' && mark != '<')
        return std::nullopt;
    std::string amount(trimmedBlanks(line.substr(0, line.size() - 1)));
    std::erase(amount, ',');
    if (amount.empty())
        return std::nullopt;
    return amount;
}

// The text as one amount as the entry takes it: blanks and "," dropped; an optional "-", then
// digits with at most one point, at least one digit. None for any other text.
std::optional<std::string> amountOf(std::string_view text)
{
    std::string amount;
    for (char c : text)
        if (!isBlank(c) && c != ',')
            amount += c;
    std::size_t i = amount.empty() || amount[0] != '-' ? 0 : 1;
    bool digit = false, point = false;
    for (; i < amount.size(); ++i) {
        const char c = amount[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digit)
        return std::nullopt;
    return amount;
}

// The clipboard's lines: a line ends at LF, CR LF or CR.
std::vector<std::string_view> clipboardLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(begin, i - begin));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        begin = i + 1;
    }
    if (begin < text.size())
        lines.push_back(text.substr(begin));
    return lines;
}

// A line named in a message: without the blanks around it, and cut when long.
std::string shownLine(std::string_view line)
{
    constexpr std::size_t kShown = 40;
    line = trimmedBlanks(line);
    if (line.size() <= kShown)
        return std::string(line);
    return std::string(line.substr(0, kShown)) + "...";
}

} // namespace

void Form::CopyTape1Click()
{
    if (m_platform.clipboard) {
        std::string text;
        for (std::size_t i = 0; i < m_tape.count(); ++i) {
            text += m_tape.line(static_cast<long>(i));
            text += '\n';
        }
        m_platform.clipboard->setClipboardText(text);
    }
    focusEntry();
}

void Form::CopyAmounts1Click()
{
    if (m_platform.clipboard) {
        std::string text;
        for (std::size_t i = 0; i < m_tape.count(); ++i) {
            char mark = 0;
            if (std::optional<std::string> amount =
                    lineAmount(m_tape.line(static_cast<long>(i)), mark)) {
                text += *amount;
                text += '\t';
                text += mark;
                text += '\n';
            }
        }
        m_platform.clipboard->setClipboardText(text);
    }
    focusEntry();
}

// The entry's selected text, as a field copies. Otherwise the selected tape line's amount: a
// click on a line gives the focus back to the entry field, so the tape keeps the focus only
// for a moment, and Ctrl+C in the entry with nothing selected there copies the line the user
// picked. Nothing is copied from other controls, nor when there is nothing to copy.
void Form::copyFrom(Control focused)
{
    if (!m_platform.clipboard ||
        (focused != Control::edtExpression && focused != Control::ResultListBox))
        return;
    const EntryField& entry = m_platform.entry;
    const int length = entry.selectionLength();
    if (focused == Control::edtExpression && length > 0) {
        m_platform.clipboard->setClipboardText(entry.text().substr(
            static_cast<std::size_t>(entry.caret()), static_cast<std::size_t>(length)));
    } else if (m_tape.selected() >= 0) {
        char mark = 0;
        if (std::optional<std::string> amount = lineAmount(m_tape.line(m_tape.selected()), mark))
            m_platform.clipboard->setClipboardText(*amount);
    }
}

// A paste goes only into the entry field; other controls have no use for it. A line break at
// either end of the text (a spreadsheet's cell brings one) is no part of the amount.
void Form::pasteInto(Control focused)
{
    if (focused != Control::edtExpression)
        return;
    const std::string text = m_platform.clipboard ? m_platform.clipboard->clipboardText() : "";
    std::string_view inner = text;
    while (!inner.empty() && (inner.front() == '\r' || inner.front() == '\n'))
        inner.remove_prefix(1);
    while (!inner.empty() && (inner.back() == '\r' || inner.back() == '\n'))
        inner.remove_suffix(1);
    const std::optional<std::string> amount = amountOf(inner);
    if (!amount || !keyIntoEntry(*amount))
        m_platform.window.beep();
}

// Only digits, one point and a leading "-" are typed, so the key handler runs no command on the
// way, except for a "-" on an entry that holds text: that would commit the entry, and is refused
// before anything is typed. Any character the handler or the field refuses brings the entry
// (text, caret, selection) and EntryTyped back as they were.
bool Form::keyIntoEntry(const std::string& amount)
{
    EntryField& entry = m_platform.entry;
    if (m_calculator.TapeClosed || amount.empty())
        return false;
    if (amount.front() == '-' && !entry.text().empty())
        return false;
    const std::string text = entry.text();
    const int caret = entry.caret();
    const int length = entry.selectionLength();
    const bool typed = m_calculator.EntryTyped;
    for (const char c : amount) {
        char key = c;
        edtExpressionKeyPress(key);
        if (key != c || !entry.typeCharacter(key)) {
            entry.setText(text);
            entry.setSelection(caret, length);
            m_calculator.EntryTyped = typed;
            return false;
        }
    }
    return true;
}

// Every non-empty line must be an amount before anything is keyed. A line that the entry then
// refuses (a point in mode "0", too many decimals, too long) brings everything keyed before it
// back, and the error names it too. On a closed tape nothing can be keyed: a beep.
void Form::PasteAmounts1Click()
{
    const Step step(*this);
    const std::string text = m_platform.clipboard ? m_platform.clipboard->clipboardText() : "";
    struct Keyed {
        std::size_t lineNumber;
        std::string_view line;
        std::string amount;
    };
    std::vector<Keyed> amounts;
    const std::vector<std::string_view> lines = clipboardLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trimmedBlanks(lines[i]).empty())
            continue;
        std::optional<std::string> amount = amountOf(lines[i]);
        if (!amount)
            throw PasteError("Line " + std::to_string(i + 1) +
                             " is not an amount: " + shownLine(lines[i]));
        amounts.push_back({i + 1, lines[i], std::move(*amount)});
    }
    if (amounts.empty() || m_calculator.TapeClosed) {
        m_platform.window.beep();
        focusEntry();
        return;
    }
    const FormState before = captureState();
    const Tape::ChangeMark linesBefore = m_tape.changeMark();
    for (const Keyed& k : amounts) {
        if (!keyIntoEntry(k.amount)) {
            m_tape.rollBack(linesBefore);
            restoreState(before);
            throw PasteError("Line " + std::to_string(k.lineNumber) +
                             " is not an amount the entry takes: " + shownLine(k.line));
        }
        char plus = '+';
        edtExpressionKeyPress(plus);
    }
    focusEntry();
}

} // namespace vornel
