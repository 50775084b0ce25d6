// A single-line edit field as the platform's edit control behaves: a caret with a selection
// after it, typed characters inserted at the caret or replacing the selection within a limit of
// typed characters, Backspace and Delete, the arrow keys, and a change notice for every change.
// The one model of an edit field outside the window: the replay session's entry field and Edit1,
// and the tests' fake platform, type into it. It needs no toolkit, so it lives beside the core that
// both depend on; the program's own window types into the toolkit's field instead.
#pragma once

#include <functional>
#include <string>

namespace vornel {

class LineEdit {
public:
    explicit LineEdit(std::size_t typedLimit) : m_limit(typedLimit) {}

    const std::string& text() const { return m_text; }
    std::size_t caret() const { return m_caret; }
    std::size_t selectionLength() const { return m_selLength; }

    // Called after every change of the text.
    std::function<void()> onChange;

    // Text set by the program: not limited; setting the same text changes nothing.
    void setText(const std::string& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        m_caret = 0;
        m_selLength = 0;
        changed();
    }
    void setSelection(std::size_t caret, std::size_t length)
    {
        m_caret = caret;
        m_selLength = length;
    }
    void selectAll() { setSelection(0, m_text.size()); }

    // A character that the key filter let through; false when the field did not take it.
    bool type(char c)
    {
        if (c == '\b') {
            if (m_selLength > 0) {
                eraseSelection();
            } else if (m_caret > 0) {
                m_text.erase(m_caret - 1, 1);
                --m_caret;
            } else {
                return false;
            }
            changed();
            return true;
        }
        if (m_text.size() - m_selLength + 1 > m_limit)
            return false; // the field refuses a character beyond its limit
        if (m_selLength > 0)
            m_text.erase(m_caret, m_selLength);
        m_text.insert(m_caret, 1, c);
        ++m_caret;
        m_selLength = 0;
        changed();
        return true;
    }
    void deleteForward()
    {
        if (m_selLength > 0)
            eraseSelection();
        else if (m_caret < m_text.size())
            m_text.erase(m_caret, 1);
        else
            return;
        changed();
    }
    void home() { setSelection(0, 0); }
    void end() { setSelection(m_text.size(), 0); }
    void left()
    {
        if (m_selLength > 0)
            setSelection(m_caret, 0);
        else if (m_caret > 0)
            setSelection(m_caret - 1, 0);
    }
    void right()
    {
        if (m_selLength > 0)
            setSelection(m_caret + m_selLength, 0);
        else if (m_caret < m_text.size())
            setSelection(m_caret + 1, 0);
    }

private:
    void eraseSelection()
    {
        m_text.erase(m_caret, m_selLength);
        m_selLength = 0;
    }
    void changed()
    {
        if (onChange)
            onChange();
    }

    std::string m_text;
    std::size_t m_caret = 0;
    std::size_t m_selLength = 0;
    std::size_t m_limit;
};

} // namespace vornel
