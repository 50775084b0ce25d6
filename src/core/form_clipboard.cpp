// Copy and paste with other programs. Copy tape gives the lines as shown; Copy amounts gives
// one line per amount, subtotal and total line for a spreadsheet: the amount without thousands
// separators, a TAB and the line's mark. Ctrl+C copies the entry field's selected text, or else
// the selected tape line's amount. A paste into the entry field types the clipboard's amount
// through the entry's own key handler, so that every rule of the field holds, and is taken
// whole or refused whole with a beep. Paste amounts keys a column of amounts, each followed by
// "+", as one undo step.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/form.h"
#include "core/progress.h"

namespace vornel {

namespace {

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

// A blank of a pasted line: only spaces and TABs; any other control character is text.
bool isPastedBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// The clipboard's lines one after the other, as views into its text: a line ends at LF, CR LF
// or CR, and a text that ends with a line break has no empty line after it.
class ClipboardLines {
public:
    explicit ClipboardLines(std::string_view text) : m_rest(text) {}

    // The next line and its number (from 1); false after the last.
    bool next(std::string_view& line)
    {
        if (m_rest.empty())
            return false;
        std::size_t end = 0;
        while (end < m_rest.size() && !isLineBreak(m_rest[end]))
            ++end;
        line = m_rest.substr(0, end);
        if (end < m_rest.size() && m_rest[end] == '\r' && end + 1 < m_rest.size() &&
            m_rest[end + 1] == '\n')
            ++end;
        m_rest.remove_prefix(std::min(end + 1, m_rest.size()));
        ++m_number;
        return true;
    }
    std::size_t number() const { return m_number; }

private:
    std::string_view m_rest;
    std::size_t m_number = 0;
};

// A line named in a message: without the blanks around it, every control character (below 32,
// and 127) shown as "?", and cut after 40 characters, a UTF-8 sequence counting as one and never
// cut, followed by "...".
std::string shownLine(std::string_view line)
{
    constexpr std::size_t kShown = 40;
    while (!line.empty() && isPastedBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && isPastedBlank(line.back()))
        line.remove_suffix(1);
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++characters) {
        if (characters == kShown)
            return shown + "...";
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 32 || c == 127) {
            shown += '?';
            ++i;
            continue;
        }
        // A lead byte takes the continuation bytes after it, at most three.
        std::size_t end = i + 1;
        if (c >= 0xC0)
            while (end < line.size() && end - i < 4 && continuation(line[end]))
                ++end;
        shown.append(line.substr(i, end - i));
        i = end;
    }
    return shown;
}

// The entry field's text, caret and selection with EntryTyped, set aside and put back.
struct EntryAside {
    EntryAside(const EntryField& entry, const CalculatorState& calculator)
        : text(entry.text()), caret(entry.caret()), selectionLength(entry.selectionLength()),
          typed(calculator.EntryTyped)
    {
    }
    void putBack(EntryField& entry, CalculatorState& calculator) const
    {
        entry.setText(text);
        entry.setSelection(caret, selectionLength);
        calculator.EntryTyped = typed;
    }

    std::string text;
    int caret;
    int selectionLength;
    bool typed;
};

bool isBlankLine(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), isPastedBlank);
}

// Every line that is not blank must be an amount: checked before anything is keyed, so that a
// refused clipboard costs only this reading. Only spaces and TABs make a line
// blank; a line of control characters is text like any other.
void checkAmountLines(std::string_view text)
{
    ClipboardLines lines(text);
    std::string_view line;
    while (lines.next(line))
        if (!isBlankLine(line) && !groupedAmountText(line))
            throw PasteError("Line " + std::to_string(lines.number()) +
                             " is not an amount: " + shownLine(line));
}

} // namespace

void Form::CopyTape1Click()
{
    if (m_platform.clipboard) {
        std::string text;
        ProgressReport report(m_platform.progress, m_tape.count(), kProgressLines);
        for (std::size_t i = 0; i < m_tape.count(); ++i) {
            report.at(i);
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
        ProgressReport report(m_platform.progress, m_tape.count(), kProgressLines);
        for (std::size_t i = 0; i < m_tape.count(); ++i) {
            report.at(i);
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

// A paste goes only into the entry field; other controls have no use for it. Line breaks and
// blanks at either end of the text (a spreadsheet's cell brings a line break) are no part of
// the amount; a line break inside it makes it no single amount.
void Form::pasteInto(Control focused)
{
    if (focused != Control::edtExpression)
        return;
    const std::string text = m_platform.clipboard ? m_platform.clipboard->clipboardText() : "";
    std::string_view inner = text;
    const auto around = [](char c) { return isLineBreak(c) || isPastedBlank(c); };
    while (!inner.empty() && around(inner.front()))
        inner.remove_prefix(1);
    while (!inner.empty() && around(inner.back()))
        inner.remove_suffix(1);
    const std::optional<std::string> amount = groupedAmountText(inner);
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
    const EntryAside before(entry, m_calculator);
    for (const char c : amount) {
        char key = c;
        edtExpressionKeyPress(key);
        if (key != c || !entry.typeCharacter(key)) {
            before.putBack(entry, m_calculator);
            return false;
        }
    }
    return true;
}

// Each line is keyed into the empty entry, followed by "+"; what the user had typed in the
// entry (its text, caret, selection and EntryTyped) is set aside meanwhile and put back after
// the last line, so that no line is joined to it. An empty entry holds nothing to put back: the
// last line leaves the state as keying it by hand does. A line that the entry refuses (a point in
// mode "0", too many decimals, too long) brings everything keyed before it back, and the error
// names it. With nothing to key, or on a closed tape: a beep.
void Form::PasteAmounts1Click()
{
    const Step step(*this);
    const std::string text = m_platform.clipboard ? m_platform.clipboard->clipboardText() : "";
    checkAmountLines(text);
    if (m_calculator.TapeClosed) {
        m_platform.window.beep();
        focusEntry();
        return;
    }
    const FormState before = captureState();
    const Tape::ChangeMark linesBefore = m_tape.changeMark();
    std::optional<EntryAside> typed;
    if (!m_platform.entry.text().empty()) {
        typed.emplace(m_platform.entry, m_calculator);
        m_platform.entry.setText("");
        m_calculator.EntryTyped = false;
    }
    std::size_t keyed = 0;
    // The whole run of keyed lines reaches the window's view as one notice.
    struct Batch {
        WindowControls& window;
        explicit Batch(WindowControls& w) : window(w) { window.beginBatch(); }
        ~Batch() { window.endBatch(); }
    } batch(m_platform.window);
    try {
        ProgressReport report(
            m_platform.progress,
            static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')),
            kProgressAmounts);
        ClipboardLines lines(text);
        std::string_view line;
        while (lines.next(line)) {
            report.at(lines.number());
            if (isBlankLine(line))
                continue;
            if (!keyIntoEntry(*groupedAmountText(line)))
                throw PasteError("Line " + std::to_string(lines.number()) +
                                 " is not an amount the entry takes: " + shownLine(line));
            char plus = '+';
            edtExpressionKeyPress(plus);
            ++keyed;
        }
    } catch (...) {
        m_tape.rollBack(linesBefore);
        restoreState(before);
        throw;
    }
    if (typed)
        typed->putBack(m_platform.entry, m_calculator);
    if (keyed == 0)
        m_platform.window.beep();
    focusEntry();
}

} // namespace vornel
