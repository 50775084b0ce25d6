// A single-line edit field whose typed characters pass a key filter first, as the entry field
// edtExpression and the amount field Edit1 need.
//
// The filter sees characters, not keys: a digit of the numeric keypad is the same digit, Enter
// is '\r', Backspace '\b', Escape 27, Ctrl+letter its control character. A character the filter
// swallows (sets to 0) never reaches the field. Keys that type no character (arrows, Home, End,
// Delete) edit the field as usual. At most `typedLimit` characters can be typed, counting a
// selection that the character replaces; text set by the program is never cut. No text comes
// in unfiltered: the paste keys (Ctrl+V, Shift+Insert) go to `pasteHandler`, which types the
// clipboard's text through the filter, and are refused without one; drops and the middle
// button bring nothing. The field's own undo is never used: with `undoToWindow` set, Ctrl+Z,
// Ctrl+Shift+Z and Ctrl+Y are the window's shortcuts.
#pragma once

#include <QLineEdit>
#include <functional>

namespace vornel::app {

class FilteredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FilteredLineEdit(int typedLimit, QWidget* parent = nullptr);

    // The key filter: sets the character to 0 to swallow it.
    std::function<void(char& key)> keyFilter;
    // Whether the text is selected when the field gets the focus by Tab or a mnemonic.
    void setSelectOnFocus(bool select) { m_selectOnFocus = select; }
    // Escape is not a character for this field's filter: the key goes to the window instead.
    void setEscapeToWindow(bool toWindow) { m_escapeToWindow = toWindow; }
    // The paste keys run this; the copy keys (Ctrl+C, Ctrl+Insert) run `copyHandler` when set,
    // else the field copies its selection itself.
    std::function<void()> pasteHandler;
    std::function<void()> copyHandler;
    void setUndoToWindow(bool toWindow) { m_undoToWindow = toWindow; }
    // Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y and the standard undo and redo keys.
    static bool isUndoOrRedoKey(const QKeyEvent* event);
    static bool isPasteKey(const QKeyEvent* event);
    static bool isCopyKey(const QKeyEvent* event);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void typeCharacter(char c, QKeyEvent* event);
    void restoreKeptSelection();

    // The selection the field had when it lost the focus.
    struct KeptSelection {
        int start = -1;
        int length = 0;
        int caret = 0;
        QString text;
        bool valid = false;
    };
    KeptSelection m_kept;

    int m_typedLimit;
    bool m_selectOnFocus = false;
    bool m_escapeToWindow = false;
    bool m_undoToWindow = false;
};

} // namespace vornel::app
