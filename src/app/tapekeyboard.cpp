// The tape's keys. They are taken before the view sees them: the view's own key handling would
// move its current row by itself and search the rows for typed letters.
#include "app/tapekeyboard.h"

#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

#include "app/tapeview.h"

namespace vornel::app {

long lineForKey(int key, std::size_t count, long selected, long top, int rows)
{
    if (count == 0)
        return -1;
    const long last = static_cast<long>(count) - 1;
    const long page = std::max(1, rows - 1);
    const long firstShown = std::clamp(top, 0L, last);
    const long lastShown = std::clamp(top + std::max(1, rows) - 1, 0L, last);
    switch (key) {
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return last;
    case Qt::Key_Down:
        return selected < 0 ? firstShown : std::min(selected + 1, last);
    case Qt::Key_Up:
        return selected < 0 ? lastShown : std::max(selected - 1, 0L);
    case Qt::Key_PageDown:
        return selected < 0 ? firstShown : std::min(selected + page, last);
    case Qt::Key_PageUp:
        return selected < 0 ? lastShown : std::max(selected - page, 0L);
    default:
        return -1;
    }
}

TapeKeyboard::TapeKeyboard(QWidget* entry, TapeView* view, const vornel::Tape& tape,
                           std::function<void(long line)> choose)
    : QObject(view), m_entry(entry), m_view(view), m_tape(tape), m_choose(std::move(choose))
{
    m_entry->installEventFilter(this);
    m_view->installEventFilter(this);
    // F6 that another control of the window lets pass reaches the window itself.
    m_entry->window()->installEventFilter(this);
}

bool TapeKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    // A list that gets the focus with no current row makes its first row current, which would
    // choose that line; the tape chooses a line only by a click or a key.
    if (watched == m_view && event->type() == QEvent::FocusIn) {
        m_view->viewport()->update();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    const Qt::KeyboardModifiers modifiers = keyEvent->modifiers() & ~Qt::KeypadModifier;
    // Alt is the mnemonics' and the menu's; Shift and Ctrl change nothing in a list where one
    // line is selected at most.
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (watched == m_entry || watched == m_entry->window()) {
        if (key != Qt::Key_F6 || modifiers != Qt::NoModifier)
            return false;
        m_view->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (watched != m_view)
        return false;
    switch (key) {
    case Qt::Key_F6:
    case Qt::Key_Escape:
        m_entry->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    const long line =
        lineForKey(key, m_tape.count(), m_tape.selected(), m_tape.top(), m_tape.viewRows());
    if (line >= 0)
        m_choose(line);
    // Every other key is the tape's: it types nothing and searches for nothing.
    return true;
}

} // namespace vornel::app
