// Key events and clicks as a user gives them.
#include "window_input.h"

#include <QTest>
#include <QWidget>

namespace vornel::replay {

namespace {

// The key that types character c, as a keyboard gives it: printable characters as their keys
// (Shift for capitals), Enter, Backspace, Escape and the blank as those keys, the other control
// characters as Ctrl with a key, and the rest as a key the keyboard has no name for. The control
// characters of the window's own shortcuts (Ctrl+C copies, Ctrl+V pastes, Ctrl+Y and Ctrl+Z redo
// and undo) come as a key with no name that carries the character, so that `key #22` stays the
// character typed; `paste`, `copy` and the menu's Undo and Redo are those keys' commands.
struct TypedKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

TypedKey keyFor(char c)
{
    const auto u = static_cast<unsigned char>(c);
    const QString text(QChar::fromLatin1(c));
    switch (u) {
    case '\r':
        return {Qt::Key_Return, Qt::NoModifier, text};
    case '\b':
        return {Qt::Key_Backspace, Qt::NoModifier, text};
    case 27:
        return {Qt::Key_Escape, Qt::NoModifier, text};
    case ' ':
        return {Qt::Key_Space, Qt::NoModifier, text};
    default:
        break;
    }
    if (u == 0)
        return {Qt::Key_At, Qt::ControlModifier, text};
    if (u == 3 || u == 22 || u == 25 || u == 26)
        return {Qt::Key_unknown, Qt::NoModifier, text};
    if (u < 27)
        return {static_cast<Qt::Key>(Qt::Key_A + (u - 1)), Qt::ControlModifier, text};
    if (u < 32) // Ctrl with \ ] ^ _
        return {static_cast<Qt::Key>(Qt::Key_Backslash + (u - 28)), Qt::ControlModifier, text};
    if (u >= 'a' && u <= 'z')
        return {static_cast<Qt::Key>(Qt::Key_A + (u - 'a')), Qt::NoModifier, text};
    if (u >= 'A' && u <= 'Z')
        return {static_cast<Qt::Key>(u), Qt::ShiftModifier, text};
    if (u < 127)
        return {static_cast<Qt::Key>(u), Qt::NoModifier, text};
    return {Qt::Key_unknown, Qt::NoModifier, text};
}

} // namespace

void typeInto(QWidget* widget, char c)
{
    const TypedKey k = keyFor(c);
    QTest::sendKeyEvent(QTest::Click, widget, k.key, k.text, k.modifiers);
}

void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(widget, key, modifiers);
}

void clickAt(QWidget* widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void clickCentre(QWidget* widget)
{
    clickAt(widget, widget->rect().center());
}

std::string bytesOf(const QString& text)
{
    return text.toStdString();
}

} // namespace vornel::replay
