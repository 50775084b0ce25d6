// The filtered edit field: characters through the key filter, a limit on typed text, pastes
// only through its paste handler.
#include "app/filteredlineedit.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vornel::app {

FilteredLineEdit::FilteredLineEdit(int typedLimit, QWidget* parent)
    : QLineEdit(parent), m_typedLimit(typedLimit)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    connect(this, &QLineEdit::selectionChanged, this, &FilteredLineEdit::restoreKeptSelection);
    setDragEnabled(false);
}

namespace {
// The character a key types, as the filter sees it; 0 when the key types none.
char keyCharacter(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return '\r';
    case Qt::Key_Backspace:
        return '\b';
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Delete:
        return 0;
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() != 1)
        return 0;
    const char16_t u = text.at(0).unicode();
    if (u == 0 || u == 127)
        return 0;
    // Characters outside ASCII are none of the filter's characters; they are swallowed as
    // "any other character" would be.
    return u < 128 ? static_cast<char>(u) : char(-1);
}
} // namespace

bool FilteredLineEdit::isUndoOrRedoKey(const QKeyEvent* event)
{
    const QKeyCombination k = event->keyCombination();
    return event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
           k == QKeyCombination(Qt::ControlModifier, Qt::Key_Z) ||
           k == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z) ||
           k == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

bool FilteredLineEdit::isPasteKey(const QKeyEvent* event)
{
    const QKeyCombination k = event->keyCombination();
    return event->matches(QKeySequence::Paste) ||
           k == QKeyCombination(Qt::ControlModifier, Qt::Key_V) ||
           k == QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert);
}

bool FilteredLineEdit::isCopyKey(const QKeyEvent* event)
{
    const QKeyCombination k = event->keyCombination();
    return event->matches(QKeySequence::Copy) ||
           k == QKeyCombination(Qt::ControlModifier, Qt::Key_C) ||
           k == QKeyCombination(Qt::ControlModifier, Qt::Key_Insert);
}

// The field takes the undo and redo keys before the window's shortcuts see them; left to the
// window, they undo the window's steps.
bool FilteredLineEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && m_undoToWindow &&
        isUndoOrRedoKey(static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    return QLineEdit::event(event);
}

void FilteredLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Pasting and undoing would bring in text that no filter saw.
    if (isPasteKey(event)) {
        event->accept();
        if (pasteHandler)
            pasteHandler();
        return;
    }
    if (isUndoOrRedoKey(event)) {
        event->accept();
        return;
    }
    if (copyHandler && isCopyKey(event)) {
        event->accept();
        copyHandler();
        return;
    }
    // Alt with a letter is a mnemonic of the window, never a typed character.
    if ((event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // Left and Right end a selection at its own edge, as an edit field does, rather than one
    // character beside the caret.
    if (hasSelectedText() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const int edge = event->key() == Qt::Key_Left ? selectionStart() : selectionEnd();
        setCursorPosition(edge);
        event->accept();
        return;
    }
    const char c = keyCharacter(event);
    if (c == 0 || (c == 27 && m_escapeToWindow)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (c == char(-1))
        return;
    typeCharacter(c, event);
}

void FilteredLineEdit::typeCharacter(char c, QKeyEvent* event)
{
    char key = c;
    if (keyFilter)
        keyFilter(key);
    if (key == 0)
        return;
    if (key == '\b') {
        backspace();
        return;
    }
    if (static_cast<unsigned char>(key) < ' ')
        return;
    if (text().size() - selectedText().size() + 1 > m_typedLimit)
        return;
    if (key == c)
        QLineEdit::keyPressEvent(event);
    else
        insert(QString(QChar::fromLatin1(key)));
}

// The field keeps its caret and selection when it gets the focus back (the window activated
// again after a dialog, a click elsewhere); only the select-all that entering it by Tab or a
// mnemonic makes is undone when the text is not to be selected on entry.
void FilteredLineEdit::focusInEvent(QFocusEvent* event)
{
    m_kept.valid = false;
    const bool hadSelection = hasSelectedText();
    const int caret = cursorPosition();
    QLineEdit::focusInEvent(event);
    if (!m_selectOnFocus && !hadSelection && hasSelectedText()) {
        deselect();
        setCursorPosition(caret);
    }
}

// An edit field keeps its selection while another control has the focus, so that the caret
// and the selection are where the user left them when the field gets the focus back. Qt drops
// the selection when the field loses the focus, and again later while another window is
// active; the kept selection is put back each time, unless the text has changed meanwhile.
void FilteredLineEdit::focusOutEvent(QFocusEvent* event)
{
    m_kept = {selectionStart(), selectionLength(), cursorPosition(), text(), hasSelectedText()};
    QLineEdit::focusOutEvent(event);
    restoreKeptSelection();
}

void FilteredLineEdit::restoreKeptSelection()
{
    if (!m_kept.valid || hasFocus() || hasSelectedText())
        return;
    if (text() != m_kept.text) {
        m_kept.valid = false;
        return;
    }
    if (m_kept.caret == m_kept.start)
        setSelection(m_kept.start + m_kept.length, -m_kept.length);
    else
        setSelection(m_kept.start, m_kept.length);
}

// The middle button pastes the X selection.
void FilteredLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// Composed text arrives without key events; it is typed character by character through the
// filter instead.
void FilteredLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    event->accept();
    for (QChar ch : commit) {
        const char16_t u = ch.unicode();
        if (u == 0 || u >= 128)
            continue;
        char key = static_cast<char>(u);
        if (keyFilter)
            keyFilter(key);
        if (key == 0 || static_cast<unsigned char>(key) < ' ')
            continue;
        if (text().size() - selectedText().size() + 1 > m_typedLimit)
            continue;
        insert(QString(QChar::fromLatin1(key)));
    }
}

} // namespace vornel::app
