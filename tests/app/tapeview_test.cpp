// The tape view's keys: they move the selection as a list's keys do, and the core, not the view,
// selects the line and scrolls to it. Any view that stands in for the list must keep them.
#include <QKeySequence>
#include <QScrollBar>
#include <QTest>
#include <string>

#include "windowfixture.h"

namespace {
constexpr long kLines = 60; // the view shows 19 whole rows, so the last top line is 41
} // namespace

TEST_F(WindowTest, tape_view_keys_move_the_selection_as_in_a_list)
{
    vornel::Tape& tape = window->form().tape();
    for (long i = 0; i < kLines; ++i)
        tape.append("  line " + std::to_string(i) + " +");
    vornel::app::TapeView* view = window->tapeView();
    struct Case {
        long selected, top;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        long wantSelected, wantTop;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Case cases[] = {
        {20, 15, Qt::Key_Down, none, 21, 15},
        {20, 15, Qt::Key_Up, none, 19, 15},
        {30, 30, Qt::Key_Up, none, 29, 29}, // scrolls only as far as needed
        {59, 41, Qt::Key_Down, none, 59, 41},
        {0, 0, Qt::Key_Up, none, 0, 0},
        // A page is the whole rows shown less one.
        {20, 15, Qt::Key_PageDown, none, 38, 20},
        {20, 15, Qt::Key_PageUp, none, 2, 2},
        {0, 0, Qt::Key_PageDown, none, 18, 0},
        {59, 41, Qt::Key_PageUp, none, 41, 41},
        {59, 41, Qt::Key_PageDown, none, 59, 41},
        {5, 0, Qt::Key_PageUp, none, 0, 0},
        // Home and End go to the first and the last line, with or without Ctrl.
        {20, 15, Qt::Key_Home, none, 0, 0},
        {20, 15, Qt::Key_End, none, 59, 41},
        {20, 15, Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {20, 15, Qt::Key_End, Qt::ControlModifier, 59, 41},
        // Sideways there is nothing to go to, and Tab leaves the view.
        {20, 15, Qt::Key_Left, none, 20, 15},
        {20, 15, Qt::Key_Right, none, 20, 15},
        {20, 15, Qt::Key_Tab, none, 20, 15},
        {20, 15, Qt::Key_Backtab, none, 20, 15},
        // One line is selected at most: Shift and Ctrl only move it.
        {20, 15, Qt::Key_Down, Qt::ShiftModifier, 21, 15},
        {20, 15, Qt::Key_Down, Qt::ControlModifier, 21, 15},
    };
    for (const Case& c : cases) {
        tape.setTop(c.top);
        tape.select(c.selected);
        ASSERT_EQ(tape.top(), c.top);
        view->setFocus();
        QTest::keyClick(view, c.key, c.modifiers);
        const std::string what = QKeySequence(c.key | c.modifiers).toString().toStdString() +
                                 " from " + std::to_string(c.selected) + " at top " +
                                 std::to_string(c.top);
        EXPECT_EQ(tape.selected(), c.wantSelected) << what;
        EXPECT_EQ(tape.top(), c.wantTop) << what;
        EXPECT_EQ(view->currentIndex().row(), c.wantSelected) << what;
        ASSERT_EQ(view->selectionModel()->selectedIndexes().size(), 1) << what;
        EXPECT_EQ(view->selectionModel()->selectedIndexes().front().row(), c.wantSelected) << what;
        EXPECT_EQ(view->verticalScrollBar()->value(), c.wantTop) << what;
    }
}

// The keys keep the focus in the tape, so that the next key goes on from the line chosen; F6 or
// Esc go back to the entry field. A click gives the focus to the entry at once.
TEST_F(WindowTest, a_key_that_moves_the_tape_selection_keeps_the_focus_in_the_tape)
{
    vornel::Tape& tape = window->form().tape();
    for (long i = 0; i < kLines; ++i)
        tape.append("  line " + std::to_string(i) + " +");
    tape.select(20);
    vornel::app::TapeView* view = window->tapeView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(tape.selected(), 21);
    EXPECT_EQ(focused(), view);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(tape.selected(), 21);
    EXPECT_EQ(focused(), view);
}
