// The keyboard's way into the tape, which stays out of the Tab order: F6 moves the focus from
// the entry field (or any other control of the window) to the tape view; in the tape, Up, Down,
// Page Up, Page Down, Home and End choose a line as a click does, and F6 or Esc go back to the
// entry field.
#pragma once

#include <QObject>
#include <functional>

#include "core/tape.h"

class QWidget;

namespace vornel::app {

class TapeView;

// The line a selection key chooses in a tape of `count` lines with line `selected` selected
// (-1 for none), `top` the top visible line and `rows` rows shown; -1 when the key chooses none.
// With nothing selected, Down and Page Down start from the top visible line, Up and Page Up
// from the bottom one.
long lineForKey(int key, std::size_t count, long selected, long top, int rows);

class TapeKeyboard : public QObject {
public:
    // `choose` runs the user's choice of a line; the focus stays in the tape.
    TapeKeyboard(QWidget* entry, TapeView* view, const vornel::Tape& tape,
                 std::function<void(long line)> choose);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_entry;
    TapeView* m_view;
    const vornel::Tape& m_tape;
    std::function<void(long)> m_choose;
};

} // namespace vornel::app
