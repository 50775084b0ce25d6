// The user's input on the real windows as Qt events: a typed character as the key a keyboard
// gives for it, a key with its modifiers, a click at a point or in the middle of a widget; and
// a widget's text as the bytes the output prints.
#pragma once

#include <QPoint>
#include <QString>
#include <string>

class QWidget;

namespace vornel::replay {

void typeInto(QWidget* widget, char c);
void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void clickAt(QWidget* widget, QPoint at);
void clickCentre(QWidget* widget);
std::string bytesOf(const QString& text);

} // namespace vornel::replay
