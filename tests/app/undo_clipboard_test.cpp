// Undo, Redo, copy and paste in the real window: the shortcuts pressed as keys, the menu items
// chosen, and what they did read back from the widgets and the system clipboard.
#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "windowfixture.h"

using vornel::Control;
using vornel::MenuItem;

namespace {

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// Tests here share one clipboard, and what an earlier test left stays on it. A test therefore puts
// a known text there first, or copies first, before it reads the clipboard back. A marker such as
// "old" shows whether a later copy really wrote.
void setClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace

// Adds to the window fixture the means to read the tape as the view has it and to act on it with
// the mouse and the menu. Keys still go through the fixture's own helpers, so a test can mix both
// and then compare the rows, the entry and the clipboard.
class UndoWindowTest : public WindowTest {
protected:
    // The rows the tape view shows, from its model.
    QStringList rows() const
    {
        QStringList out;
        const QAbstractItemModel* model = window->tapeView()->model();
        // This walks the whole model, not just the rows scrolled into view. Trimming drops the
        // blanks that right-align an amount, so a row compares as "12.00 +".
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->data(model->index(r, 0)).toString().trimmed();
        return out;
    }
    int selectedRow() const
    {
        const QModelIndexList selected = window->tapeView()->selectionModel()->selectedIndexes();
        // -1 stands for no selection. Taking the first index is enough because the view selects
        // one line at most.
        return selected.isEmpty() ? -1 : selected.first().row();
    }
    // The row must be scrolled into view, since the click lands at the centre of its rectangle in
    // the viewport's coordinates.
    void clickRow(int row)
    {
        vornel::app::TapeView* view = window->tapeView();
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Triggers the action without opening its menu, so no popup has to be found and closed.
    void chooseMenu(MenuItem item) { window->menuAction(item)->trigger(); }
};

TEST_F(UndoWindowTest, the_edit_menu_ends_with_undo_redo_and_the_clipboard_items)
{
    auto* edit = qobject_cast<QMenu*>(window->menuAction(MenuItem::Insert1)->parent());
    ASSERT_NE(edit, nullptr);
    const QList<QAction*> items = edit->actions();
    QStringList captions;
    // The first nine entries are skipped and the rest is taken to the very end, so an item added
    // after "Paste amounts" or before the separator fails the comparison too.
    for (QAction* item : items.mid(9))
        captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("-"), QStringLiteral("&Undo"), QStringLiteral("&Redo"),
                           QStringLiteral("-"), QStringLiteral("Copy &tape"),
                           QStringLiteral("Copy &amounts"), QStringLiteral("&Paste amounts")}));
    EXPECT_EQ(window->menuAction(MenuItem::Undo1)->shortcuts(),
              QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z"))});
    EXPECT_EQ(window->menuAction(MenuItem::Redo1)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                                   QKeySequence(QStringLiteral("Ctrl+Y"))}));
}

TEST_F(UndoWindowTest, ctrl_z_undoes_a_step_and_ctrl_shift_z_and_ctrl_y_redo_it)
{
    type(QStringLiteral("12+5"));
    key(Qt::Key_Return);
    // Return adds three rows at once to "12.00 +": the 5, the rule and the total. The undo below
    // must take all three back as one step and put the "5" back into the entry.
    ASSERT_EQ(rows().size(), 4);

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("12.00 +")});
    EXPECT_EQ(entryText(), QStringLiteral("5"));
    EXPECT_EQ(entry->cursorPosition(), 1);
    EXPECT_EQ(focused(), entry);

    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(rows().size(), 4);
    EXPECT_EQ(rows().back(), QStringLiteral("17.00 ="));
    EXPECT_EQ(entryText(), QString());

    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(rows().size(), 4);
    EXPECT_TRUE(errors.isEmpty());
}

// Typing is no step, and the field's own undo is not there: Ctrl+Z keeps the typed text.
TEST_F(UndoWindowTest, typing_is_no_step_and_the_field_keeps_no_undo_of_its_own)
{
    type(QStringLiteral("7+"));
    type(QStringLiteral("123"));
    key(Qt::Key_Backspace);
    key(Qt::Key_Z, Qt::ControlModifier);
    // The step undone is the "+": the entry is back to "7" as it stood before it.
    EXPECT_EQ(entryText(), QStringLiteral("7"));
    EXPECT_TRUE(rows().isEmpty());
    // Nothing is left to undo now, so this second Ctrl+Z must leave the entry at "7" and not empty
    // it.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(entryText(), QStringLiteral("7"));
}

TEST_F(UndoWindowTest, undo_brings_back_the_precision_item_the_keypad_and_the_selected_row)
{
    type(QStringLiteral("5+6+"));
    clickRow(0);
    ASSERT_EQ(selectedRow(), 0);
    type(QStringLiteral("="));
    // The total switches the whole keypad off. This is asserted first, or the check after the undo
    // would pass even if the buttons had never been disabled.
    for (Control c : vornel::kKeypad)
        ASSERT_FALSE(window->button(c)->isEnabled());
    key(Qt::Key_Z, Qt::ControlModifier);
    for (Control c : vornel::kKeypad)
        EXPECT_TRUE(window->button(c)->isEnabled());
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(selectedRow(), 0);

    type(QStringLiteral("2.5"));
    QTest::mouseClick(window->radioGroup(Control::PrecisionGroup)->button(0), Qt::LeftButton);
    // Switching to no decimals rounds the typed 2.5 to 3. Undo must bring back the text "2.5" and
    // not merely the mode, because the rounded value alone can't give it.
    ASSERT_EQ(entryText(), QStringLiteral("3"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->radioGroup(Control::PrecisionGroup)->checkedId(), 1);
    EXPECT_EQ(entryText(), QStringLiteral("2.5"));
    // The checked radio button and the form's mode are held apart, so both are read to show that
    // undo brought them back together.
    EXPECT_EQ(window->form().precisionMode(), vornel::PrecisionMode::TwoDecimals);
}

TEST_F(UndoWindowTest, the_view_follows_a_long_tape_put_back_by_undo)
{
    vornel::Tape& tape = window->form().tape();
    for (int i = 0; i < 5000; ++i)
        tape.append("                  1.00 +");
    type(QStringLiteral("1+"));
    click(Control::ClearTapeButton);
    ASSERT_EQ(window->tapeView()->model()->rowCount(), 0);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->tapeView()->model()->rowCount(), 5001);
    // The top line brought back is the view's: the newest line shows in the bottom row.
    EXPECT_EQ(window->tapeView()->verticalScrollBar()->value(), static_cast<int>(tape.top()));
    // With 19 whole rows showing, the top line is 5001 - 19 = 4982, which puts the last line in
    // the bottom row.
    EXPECT_EQ(tape.top(), 5001 - window->tapeView()->visibleRows());
}

TEST_F(UndoWindowTest, copy_tape_and_copy_amounts_put_plain_text_on_the_clipboard)
{
    // A line carries the sign keyed before its amount. The "-" after the 2 therefore leaves that
    // line at "2.00 +", and the total is 1,236.50.
    type(QStringLiteral("1234.5+2-"));
    key(Qt::Key_Return);
    chooseMenu(MenuItem::CopyTape1);
    EXPECT_EQ(clipboardText(), QStringLiteral("              1,234.50 +\n"
                                              "                  2.00 +\n"
                                              "------------------------\n"
                                              "              1,236.50 =\n"));
    chooseMenu(MenuItem::CopyAmounts1);
    // The amounts come without thousands separators, with a tab before the sign, and the rule line
    // is left out.
    EXPECT_EQ(clipboardText(), QStringLiteral("1234.50\t+\n2.00\t+\n1236.50\t=\n"));
    EXPECT_EQ(focused(), entry);
}

TEST_F(UndoWindowTest, ctrl_c_copies_the_entry_selection_or_else_the_picked_line_amount)
{
    type(QStringLiteral("1234.5+"));
    clickRow(0);
    ASSERT_EQ(focused(), entry);
    // The click left the focus in the entry with no text selected there, so the copy falls back to
    // the picked line.
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("1234.50"));

    type(QStringLiteral("9876"));
    // Two steps left with Shift select "76" at the end of "9876". That selection now goes before
    // the picked line, which is still there for the copy made from the list below.
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("76"));

    // With the focus in the list itself (F6 takes it there), the line's amount, not the row's
    // text; a paste there does nothing.
    setClipboard(QStringLiteral("old"));
    key(Qt::Key_F6);
    ASSERT_EQ(focused(), window->tapeView());
    QTest::keyClick(window->tapeView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("1234.50"));
    QTest::keyClick(window->tapeView(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(entryText(), QStringLiteral("9876"));
    EXPECT_EQ(window->form().tape().count(), 1u);

    // A button has no use for it.
    setClipboard(QStringLiteral("old"));
    QPushButton* load = window->button(Control::LoadButton);
    load->setFocus(Qt::TabFocusReason);
    QTest::keyClick(load, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(load, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("old"));
    EXPECT_EQ(entryText(), QStringLiteral("9876"));
}

TEST_F(UndoWindowTest, ctrl_v_and_shift_insert_type_the_amount_or_refuse_it_whole)
{
    setClipboard(QStringLiteral(" 1,234.5 "));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(entryText(), QStringLiteral("1234.5"));
    // Clearing first makes the second paste start from an empty field, so the same text can only
    // come from Shift+Insert.
    click(Control::btnClear);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(entryText(), QStringLiteral("1234.5"));
    EXPECT_TRUE(window->form().calculator().EntryTyped);

    // Mode "0" takes no point: "12.50" is refused, never keyed as 1250.
    click(Control::btnClear);
    QTest::mouseClick(window->radioGroup(Control::PrecisionGroup)->button(0), Qt::LeftButton);
    // Empties the entry again after the change of mode, so that a refused paste shows as an empty
    // field. It is also the step that the undo at the end takes back.
    click(Control::btnClear);
    setClipboard(QStringLiteral("12.50"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(entryText(), QString());
    // A paste is no step: Undo takes back the "C" before it.
    type(QStringLiteral("4"));
    key(Qt::Key_Z, Qt::ControlModifier);
    // "0" is what the entry held before the last "C". Neither the refused paste nor the typed "4"
    // made a step of its own.
    EXPECT_EQ(entryText(), QStringLiteral("0"));
}

TEST_F(UndoWindowTest, the_entry_context_menu_pastes_through_the_same_rules)
{
    setClipboard(QStringLiteral("42"));
    bool chosen = false;
    // The menu is expected to run its own event loop inside sendEvent below, so the choice has to
    // be made from a timer set beforehand.
    QTimer::singleShot(50, window.get(), [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), QStringLiteral("entryContextMenu"));
        QAction* paste = menu->findChild<QAction*>(QStringLiteral("entryPaste"));
        ASSERT_NE(paste, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
        chosen = true;
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, entry->rect().center(),
                            entry->mapToGlobal(entry->rect().center()));
    QApplication::sendEvent(entry, &event);
    // Checked with no further wait. It also catches a menu that never opened, since the asserts in
    // the timer's function return from that function alone.
    EXPECT_TRUE(chosen);
    EXPECT_EQ(entryText(), QStringLiteral("42"));
}

TEST_F(UndoWindowTest, paste_amounts_keys_a_column_as_one_step_or_names_the_bad_line)
{
    // Windows line ends and a final line end are accepted, and the latter adds no third amount.
    // One Ctrl+Z then removes both rows.
    setClipboard(QStringLiteral("10\r\n20.5\r\n"));
    chooseMenu(MenuItem::PasteAmounts1);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("10.00 +"), QStringLiteral("20.50 +")}));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(rows().isEmpty());

    setClipboard(QStringLiteral("10\nabc"));
    chooseMenu(MenuItem::PasteAmounts1);
    // Lines are counted from 1. The good "10" before the bad line must not be keyed either, so the
    // tape stays empty.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Line 2 is not an amount: abc.")});
    EXPECT_TRUE(rows().isEmpty());
}
