// The entry field and the keypad: which characters may enter the field, the text built by the
// buttons, and the keys that run the operators, the subtotal, "000" and the total. The text is
// not read as an amount here; the calculator commits it.
#include "core/form.h"

namespace vornel {

// In mode "2" an entry with two characters after its first point takes no further digit.
bool Form::entryFull() const
{
    if (m_precision != PrecisionMode::TwoDecimals)
        return false;
    std::string text = m_platform.entry.text();
    std::size_t point = text.find('.');
    if (point == std::string::npos)
        return false;
    return text.size() - (point + 1) >= 2;
}

void Form::AppendToEntry(Control button)
{
    m_platform.entry.setText(m_platform.entry.text() + std::string(controlCaption(button)));
}

void Form::btn1Click(Control sender)
{
    if (!m_calculator.TapeClosed && !entryFull()) {
        AppendToEntry(sender);
        m_calculator.EntryTyped = true;
    }
    focusEntry();
}

void Form::btnOprClick(Control sender)
{
    if (!m_calculator.TapeClosed) {
        std::string_view caption = controlCaption(sender);
        char c = caption.empty() ? '\0' : caption.front();
        switch (c) {
        case '+':
        case '*':
        case '/':
            EnterOperator(operatorOfMark(c));
            break;
        case '-':
            // On an empty entry "-" is the sign of the amount to come.
            if (m_platform.entry.text().empty())
                AppendToEntry(sender);
            else
                EnterOperator(Operator::Minus);
            break;
        case '.':
            if (m_platform.entry.text().find('.') == std::string::npos &&
                m_precision != PrecisionMode::Whole)
                AppendToEntry(sender);
            break;
        default:
            break;
        }
    }
    focusEntry();
}

// "000" is checked like one digit, so "12.5" takes it in mode "2" and becomes "12.5000".
void Form::SpaceButtonClick()
{
    if (!m_calculator.TapeClosed && !entryFull()) {
        m_platform.entry.setText(m_platform.entry.text() + "000");
        m_calculator.EntryTyped = true;
    }
    focusEntry();
}

void Form::btnClearClick()
{
    const Step step(*this);
    m_platform.entry.setText("");
    focusEntry();
    m_calculator.Accumulator = 0;
    m_calculator.PendingOp = Operator::None;
}

// The button removes the last character wherever the caret is; the Backspace key is the field's.
void Form::btnBackSpaceClick()
{
    std::string text = m_platform.entry.text();
    if (!text.empty())
        text.pop_back();
    m_platform.entry.setText(text);
    focusEntry();
}

void Form::edtExpressionChange()
{
    m_platform.entry.setCaret(static_cast<int>(m_platform.entry.text().size()));
}

// The key is swallowed before a command runs, so that a failing command never lets it through.
void Form::edtExpressionKeyPress(char& key)
{
    if (m_calculator.TapeClosed) {
        key = 0;
        return;
    }
    const char c = key;
    switch (c) {
    case '\b':
        return;
    case '\r':
        key = 0;
        btnEqualsClick();
        return;
    case ' ':
        key = 0;
        SpaceButtonClick();
        return;
    case '*':
    case '+':
    case '/':
        key = 0;
        EnterOperator(operatorOfMark(c));
        return;
    case '-':
        if (!m_platform.entry.text().empty()) {
            key = 0;
            EnterOperator(Operator::Minus);
        }
        return;
    case '.':
        if (m_platform.entry.text().find('.') != std::string::npos ||
            m_precision == PrecisionMode::Whole)
            key = 0;
        return;
    case '=':
        key = 0;
        ItogButtonClick();
        return;
    default:
        if (c >= '0' && c <= '9') {
            if (entryFull())
                key = 0;
            else
                m_calculator.EntryTyped = true;
            return;
        }
        key = 0;
        return;
    }
}

} // namespace vornel
