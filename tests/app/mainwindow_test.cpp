// The main window driven as a user drives it: keys typed into the entry field, clicks on the
// keypad and the buttons, the tape view, the menu, the error box and the About box.
#include <QButtonGroup>
#include <QClipboard>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "tape_lines.h"
#include "windowfixture.h"

using vornel::Control;
using vornel::MenuItem;
using vornel::Operator;
using vornel::PrecisionMode;

using vornel::testing::kDashes;
using vornel::testing::kStars;

// These defaults are the starting point of other tests: each of the three radio groups begins with
// item 1 checked, and the tab tests count their steps from the entry field.
TEST_F(WindowTest, starts_with_an_empty_tape_and_the_focus_in_the_entry_field)
{
    EXPECT_EQ(window->form().tape().count(), 0u);
    EXPECT_EQ(entryText(), QString());
    EXPECT_EQ(focused(), entry);
    // Other tests choose by the same ids: item 2 of this group switches to floating precision,
    // while item 1 holds an amount to two decimals.
    EXPECT_EQ(window->radioGroup(Control::PrecisionGroup)->checkedId(), 1);
    EXPECT_EQ(window->radioGroup(Control::PrintSelectGroup)->checkedButton()->text(),
              QStringLiteral("Dos LPT1 Epson"));
    EXPECT_EQ(window->radioGroup(Control::PrintColGroup)->checkedButton()->text(),
              QStringLiteral("3 column"));
    EXPECT_EQ(window->centralWidget()->size(), QSize(622, 381));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vornel"));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    for (Control c : vornel::kKeypad)
        EXPECT_TRUE(window->button(c)->isEnabled());
    type(QStringLiteral("7"));
    EXPECT_EQ(entryText(), QStringLiteral("7"));
}

TEST_F(WindowTest, controls_stand_at_their_places_in_the_window)
{
    // The rectangle is x, y, width, height within the control's parent. The tape, for instance,
    // starts at x 8 and is 265 wide, so it ends 11 pixels short of the entry field at x 284.
    struct Place {
        Control control;
        QRect geometry;
    };
    const Place places[] = {
        {Control::edtExpression, {284, 140, 329, 42}},
        {Control::btn3, {379, 236, 38, 29}},
        {Control::btn0, {284, 344, 37, 29}},
        {Control::ItogButton, {427, 236, 86, 29}},
        {Control::btnEnter, {427, 344, 86, 29}},
        {Control::ResultListBox, {8, 4, 265, 369}},
        {Control::PrecisionGroup, {284, 0, 41, 85}},
        {Control::OffButton, {524, 100, 89, 29}},
        {Control::LoadButton, {360, 100, 69, 29}},
        {Control::SpaceButton, {332, 344, 85, 29}},
        {Control::PrintSelectGroup, {336, 0, 169, 85}},
        {Control::PrintColGroup, {516, 0, 97, 85}},
    };
    for (const Place& p : places)
        EXPECT_EQ(window->control(p.control)->geometry(), p.geometry)
            << vornel::controlName(p.control);
    EXPECT_EQ(window->button(Control::btnClear)->text(), QStringLiteral("&C"));
    EXPECT_EQ(window->button(Control::ClearTapeButton)->text(), QStringLiteral("Clear&Tape"));
    // pixelSize() gives -1 for a font set in points, so this also holds the button to a size fixed
    // in pixels.
    EXPECT_EQ(window->button(Control::btnMultiply)->font().pixelSize(), 24);
    // QFontInfo describes the font the system really matched, not the one asked for, so a missing
    // font replaced by a proportional one fails here.
    EXPECT_TRUE(QFontInfo(entry->font()).fixedPitch());
    // Walks the Control values from 0 to kControlCount - 1, which relies on them being
    // consecutive. Those that are no push button, such as the tape or the groups, give null and
    // are skipped.
    for (int i = 0; i < vornel::kControlCount; ++i) {
        QPushButton* b = window->button(static_cast<Control>(i));
        if (!b)
            continue;
        // A default button answers Return in a Qt dialog. In this window Return totals the
        // calculation, so neither flag may be set on a button.
        EXPECT_FALSE(b->isDefault() || b->autoDefault()) << b->objectName().toStdString();
        // Just these two buttons are tab stops. StrongFocus contains the TabFocus bit, so testing
        // the bit catches that policy too, while ClickFocus and NoFocus both count as no stop.
        const bool tabStop =
            b == window->button(Control::LoadButton) || b == window->button(Control::SpaceButton);
        EXPECT_EQ(bool(b->focusPolicy() & Qt::TabFocus), tabStop) << b->objectName().toStdString();
    }
}

// Tab visits only the tab stops, in the window's tab order; a radio group is one stop, at one of
// its buttons.
TEST_F(WindowTest, tab_visits_the_tab_stops_in_order_and_comes_round)
{
    // The entry field, where the focus starts, stands last: the sixth Tab must close the circle.
    // The groups are listed by their boxes, not by the radio button that receives the focus.
    const QList<QWidget*> expected = {
        window->control(Control::PrecisionGroup), window->control(Control::PrintSelectGroup),
        window->control(Control::PrintColGroup),  window->button(Control::LoadButton),
        window->button(Control::SpaceButton),     entry,
    };
    // Replaces a focused radio button by its group box, so the order can be compared whichever
    // item is checked. Null passes through and is reported as "none".
    auto stopOf = [](QWidget* w) -> QWidget* {
        if (w && qobject_cast<QRadioButton*>(w))
            return w->parentWidget();
        return w;
    };
    ASSERT_EQ(focused(), entry);
    for (QWidget* next : expected) {
        // Each press goes to the widget that has the focus now, so one wrong stop also shifts the
        // steps after it.
        QTest::keyClick(focused(), Qt::Key_Tab);
        QWidget* stop = stopOf(focused());
        EXPECT_EQ(stop, next) << (stop ? stop->objectName().toStdString() : "none");
    }
}

TEST_F(WindowTest, menu_holds_every_item_without_shortcut_keys)
{
    const QList<QAction*> bar = window->menuBar()->actions();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(bar[1]->text(), QStringLiteral("&Edit"));
    EXPECT_EQ(bar[2]->text(), QStringLiteral("About"));
    // "About" stands on the bar as a plain action, with no menu below it.
    EXPECT_EQ(bar[2]->menu(), nullptr);
    // The items of the original menu; the Edit menu's undo and clipboard items after them have
    // their own test.
    auto captions = [](QAction* a, int count) {
        QStringList out;
        // Only the first `count` entries are taken, so items added at the end of a menu don't
        // disturb this list; one inserted among them does. Separators count as entries.
        for (QAction* item : a->menu()->actions().mid(0, count)) {
            out << (item->isSeparator() ? QStringLiteral("-") : item->text());
            if (item->objectName() != QStringLiteral("ReopenLast1"))
                EXPECT_TRUE(item->shortcut().isEmpty()) << item->text().toStdString();
        }
        return out;
    };
    // The ten entries are eight items and two separators.
    EXPECT_EQ(captions(bar[0], 10),
              (QStringList{QStringLiteral("Load"), QStringLiteral("Save"), QStringLiteral("Print"),
                           QStringLiteral("Print preview"), QStringLiteral("-"),
                           QStringLiteral("Reopen last tape"), QStringLiteral("Recent tapes"),
                           QStringLiteral("Forget recent tapes"), QStringLiteral("-"),
                           QStringLiteral("E&xit")}));
    // This is the one item that captions() lets have a shortcut, so its key is checked here by
    // itself.
    EXPECT_EQ(window->menuAction(MenuItem::ReopenLast1)->shortcut(),
              QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_T));
    EXPECT_EQ(
        captions(bar[1], 9),
        (QStringList{QStringLiteral("Insert"), QStringLiteral("Edit"), QStringLiteral("Delete"),
                     QStringLiteral("-"), QStringLiteral("Search"), QStringLiteral("Search again"),
                     QStringLiteral("-"), QStringLiteral("Rewind"), QStringLiteral("CleearTape")}));
}

// Return writes the waiting 5 with a "+", the dashes and the total 17.00. The "=" that follows,
// with the field now empty, writes no second total but the closing "<" line between two rows of
// stars.
TEST_F(WindowTest, typed_keys_write_the_plain_sum_and_close_the_tape)
{
    type(QStringLiteral("12+5"));
    key(Qt::Key_Return);
    type(QStringLiteral("="));
    const std::vector<std::string> expected = {
        "12.00 +", "5.00 +", kDashes, "17.00 =", kStars, "17.00 <", kStars};
    EXPECT_EQ(tapeLines(), expected);
    EXPECT_TRUE(window->form().calculator().TapeClosed);
    // A closed tape disables the keypad, but btnClear is no part of kKeypad and stays usable.
    for (Control c : vornel::kKeypad)
        EXPECT_FALSE(window->button(c)->isEnabled()) << vornel::controlName(c);
    EXPECT_TRUE(window->button(Control::btnClear)->isEnabled());
    EXPECT_EQ(entryText(), QString());
    EXPECT_TRUE(errors.isEmpty());
}

// 10 / 3 is rounded to 3.33 before the next step, and 3.33 * 3 gives 9.99. Rounding only the final
// result would give 10.00.
TEST_F(WindowTest, keypad_clicks_round_after_every_operation_and_give_the_focus_back)
{
    const Control clicks[] = {Control::btn1,    Control::btn0,        Control::btnDivide,
                              Control::btn3,    Control::btnMultiply, Control::btn3,
                              Control::btnEnter};
    for (Control c : clicks) {
        click(c);
        EXPECT_EQ(focused(), entry) << "after " << vornel::controlName(c);
    }
    const std::vector<std::string> expected = {"10.00 /", "3.00 *", "3.00 +", kDashes, "9.99 ="};
    EXPECT_EQ(tapeLines(), expected);
}

// The Minus after 3 leaves no trace in the total: its line ends up as "3.00 +", as the last amount
// before a total does elsewhere. Enter then finds an empty field and adds no amount of its own.
TEST_F(WindowTest, numeric_keypad_keys_act_like_the_same_characters)
{
    key(Qt::Key_7, Qt::KeypadModifier);
    key(Qt::Key_Plus, Qt::KeypadModifier);
    key(Qt::Key_3, Qt::KeypadModifier);
    key(Qt::Key_Minus, Qt::KeypadModifier);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    const std::vector<std::string> expected = {"7.00 +", "3.00 +", kDashes, "10.00 ="};
    EXPECT_EQ(tapeLines(), expected);
}

TEST_F(WindowTest, a_closed_tape_swallows_every_key_while_clear_and_backspace_still_work)
{
    // Closing with "=" while an amount is still in the field leaves that amount there, so the 66
    // can show whether later keys reach the field.
    type(QStringLiteral("4+66="));
    ASSERT_TRUE(window->form().calculator().TapeClosed);
    EXPECT_EQ(entryText(), QStringLiteral("66"));
    const auto before = tapeLines();
    // Four kinds of key are tried on the closed tape: a digit, an operator, Backspace and Return.
    // None may change the field or add a line.
    type(QStringLiteral("7+"));
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    EXPECT_EQ(entryText(), QStringLiteral("66"));
    EXPECT_EQ(tapeLines(), before);

    // The Backspace button differs from the Backspace key here: the click still shortens 66 to 6
    // although the tape is closed.
    click(Control::btnBackSpace);
    EXPECT_EQ(entryText(), QStringLiteral("6"));
    EXPECT_EQ(focused(), entry);
    click(Control::btnClear);
    EXPECT_EQ(entryText(), QString());
    // Clear resets the running value and the pending operator but leaves the lines on the tape as
    // they were.
    EXPECT_EQ(window->form().calculator().Accumulator, 0);
    EXPECT_EQ(window->form().calculator().PendingOp, Operator::None);
    EXPECT_EQ(tapeLines(), before);
}

TEST_F(WindowTest, only_the_characters_of_an_amount_reach_the_field)
{
    // The letters and the comma are dropped one by one while the digits around them stay, and
    // Escape does not empty the field.
    type(QStringLiteral("1a,b2"));
    key(Qt::Key_Escape);
    EXPECT_EQ(entryText(), QStringLiteral("12"));
    // With two decimals allowed, the third one is refused: ".345" adds only ".34".
    type(QStringLiteral(".345"));
    EXPECT_EQ(entryText(), QStringLiteral("12.34"));
    // The arrow keys move the caret as usual; the Backspace key deletes before the caret.
    key(Qt::Key_Left);
    // The caret stands between 3 and 4 after Left, so the 3 goes and "12.34" becomes "12.4".
    key(Qt::Key_Backspace);
    EXPECT_EQ(entryText(), QStringLiteral("12.4"));
    EXPECT_TRUE(window->form().tape().empty());
}

TEST_F(WindowTest, eighteen_typed_characters_at_most_while_the_keypad_appends_beyond)
{
    window->radioGroup(Control::PrecisionGroup)->button(2)->click();
    // Of twenty nines typed, the last two are refused at the limit of 18.
    type(QString(20, QLatin1Char('9')));
    EXPECT_EQ(entryText(), QString(18, QLatin1Char('9')));
    // This button adds three characters in one click, taking the field from 18 to 21, and the
    // digit button makes it 22: the limit binds typing, not the buttons.
    click(Control::SpaceButton);
    EXPECT_EQ(entryText().size(), 21);
    click(Control::btn5);
    EXPECT_EQ(entryText().size(), 22);
    // A character that replaces a selection is typed even at the limit.
    entry->selectAll();
    // The field holds 22 characters at this point, over the limit, but they are all selected, so
    // the typed digit replaces them.
    type(QStringLiteral("5"));
    EXPECT_EQ(entryText(), QStringLiteral("5"));
}

TEST_F(WindowTest, a_change_puts_the_caret_at_the_end_and_focus_selects_nothing)
{
    type(QStringLiteral("123"));
    // With the caret moved to the front, a digit inserted at the caret would give "4123". The
    // keypad must append instead and leave the caret behind the new digit.
    key(Qt::Key_Home);
    click(Control::btn4);
    EXPECT_EQ(entryText(), QStringLiteral("1234"));
    EXPECT_EQ(entry->cursorPosition(), 4);
    EXPECT_FALSE(entry->hasSelectedText());
    // SpaceButton is the last tab stop; Tab goes round to the entry field.
    window->button(Control::SpaceButton)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(window->button(Control::SpaceButton), Qt::Key_Tab);
    EXPECT_EQ(focused(), entry);
    // A Qt line edit normally selects its whole text when Tab brings the focus. That would let the
    // next digit wipe out the amount, so the selection must stay empty.
    EXPECT_FALSE(entry->hasSelectedText());
}

TEST_F(WindowTest, a_paste_is_refused)
{
    // The text begins with digits the field would accept if typed. An empty field afterwards
    // therefore shows that the paste itself was refused, not merely its letters filtered out. Both
    // usual paste keys are tried.
    QGuiApplication::clipboard()->setText(QStringLiteral("123abc"));
    key(Qt::Key_V, Qt::ControlModifier);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(entryText(), QString());
    type(QStringLiteral("5"));
    EXPECT_EQ(entryText(), QStringLiteral("5"));
}

namespace {
// In mode "F" a product of 18-digit amounts soon leaves the range of the amount.
void multiplyUntilAnError(const std::function<void(const QString&)>& type,
                          const std::function<bool()>& failed)
{
    // Each factor is nearly 10^18, so n amounts give about 10^(18n). The 401 typed at most reach
    // some 10^7218, beyond even an 80-bit extended number with its limit near 10^4932.
    type(QString(18, QLatin1Char('9')) + QLatin1Char('*'));
    // Asking failed() before each further amount stops the typing at the first error, so callers
    // can expect exactly one. The bound ends the loop when no error ever comes, and the caller's
    // check then fails.
    for (int round = 0; round < 400 && !failed(); ++round)
        type(QString(18, QLatin1Char('9')) + QLatin1Char('*'));
}
} // namespace

TEST_F(WindowTest, an_overflow_shows_the_error_and_leaves_the_state_as_the_handler_left_it)
{
    window->radioGroup(Control::PrecisionGroup)->button(2)->click();
    ASSERT_EQ(window->form().precisionMode(), PrecisionMode::Floating);
    multiplyUntilAnError([this](const QString& k) { type(k); },
                         [this] { return !errors.isEmpty(); });
    ASSERT_EQ(errors, QStringList{QStringLiteral("Floating point overflow.")});
    // The line of the amount that overflowed is written, the entry cleared; the operator and
    // the running value are those before it.
    EXPECT_EQ(window->form().calculator().PendingOp, Operator::Times);
    // The product that overflowed must not be stored as infinity.
    EXPECT_TRUE(std::isfinite(window->form().calculator().Accumulator));
    EXPECT_EQ(entryText(), QString());
    // The amount that failed is on the tape although the running value does not include it.
    EXPECT_EQ(tapeLines().back().back(), '*');
}

TEST_F(WindowTest, the_error_box_is_a_modal_stop_box_with_the_caption_vornel)
{
    // The display now opens the real box in place of the one that fills `errors`, so this test
    // waits for modalsSeen to rise.
    window->handlers().setDisplay(
        [this](const QString& message) { vornel::app::showErrorBox(window.get(), message); });
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The box may be gone once it is closed, so its properties are copied while it is open. Of
    // these pointers only their number is used later.
    QList<QAbstractButton*> buttons;
    bool modal = false;
    onModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // A failed ASSERT in a lambda leaves the lambda only; the test itself goes on to the
        // checks below.
        ASSERT_NE(box, nullptr);
        text = box->text();
        caption = box->windowTitle();
        icon = box->icon();
        buttons = box->buttons();
        modal = box->isModal();
        // The box is modal, so it has to be dismissed from inside the callback for the typing to
        // continue.
        box->button(QMessageBox::Ok)->click();
    });
    window->radioGroup(Control::PrecisionGroup)->button(2)->click();
    multiplyUntilAnError([this](const QString& k) { type(k); }, [this] { return modalsSeen > 0; });
    EXPECT_EQ(modalsSeen, 1);
    EXPECT_EQ(text, QStringLiteral("Floating point overflow."));
    EXPECT_EQ(caption, QStringLiteral("Vornel"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons.size(), 1);
    EXPECT_TRUE(modal);
}

TEST_F(WindowTest, a_click_on_a_tape_line_selects_it_and_gives_the_focus_to_the_entry)
{
    type(QStringLiteral("1+2+3+"));
    vornel::app::TapeView* view = window->tapeView();
    // visualRect() is in viewport coordinates, which is why the click goes to the viewport and not
    // to the view. Row 1 is the second line, "2.00 +".
    const QRect row = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(window->form().tape().selected(), 1);
    // The tape and the view each hold a selection; a click has to leave both on the same line.
    ASSERT_EQ(view->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().front().row(), 1);
    // Unlike choosing a line with the keys, which keeps the focus in the tape, a click hands it
    // back to the entry field.
    EXPECT_EQ(focused(), entry);
    EXPECT_EQ(view->visualRect(view->model()->index(1, 0)).height(), 19);
}

TEST_F(WindowTest, the_view_shows_the_top_line_and_rows_of_the_tape)
{
    vornel::Tape& tape = window->form().tape();
    // The list is 369 pixels high and a row 19, so 19 whole rows (361 pixels) fit.
    EXPECT_EQ(tape.viewRows(), 19);
    for (int i = 0; i < 30; ++i)
        type(QStringLiteral("1+"));
    vornel::app::TapeView* view = window->tapeView();
    // Each new line is asked to stand at count - 5 at the top, limited by the view's rows.
    EXPECT_EQ(tape.top(), 30 - 19);
    // The point (5, 5) lies inside the first row shown, so indexAt() tells which line the view
    // really has at its top. The last request was for 30 - 5 = 25, cut back to 11.
    EXPECT_EQ(view->indexAt(QPoint(5, 5)).row(), tape.top());
    window->form().selectTapeLine(2);
    EXPECT_EQ(tape.top(), 2);
    EXPECT_EQ(view->indexAt(QPoint(5, 5)).row(), 2);
    // Scrolling the view moves the tape's top line.
    view->verticalScrollBar()->setValue(7);
    EXPECT_EQ(tape.top(), 7);
}

// A loaded file may hold a line of any length; a row turns only its beginning into text, far
// more than the row is wide, so that painting it copies no hundred megabytes.
TEST_F(WindowTest, a_very_long_line_shows_its_beginning)
{
    vornel::Tape& tape = window->form().tape();
    // 8u << 20 is 8,388,608 characters. The replacement below is as long as the ten characters it
    // replaces, so the length stays the same.
    std::string longLine(8u << 20, 'x');
    longLine.replace(0, 10, "     12.50");
    tape.append(longLine);
    window->form().selectTapeLine(0);
    vornel::app::TapeView* view = window->tapeView();
    const QString shown = view->model()->index(0, 0).data(Qt::DisplayRole).toString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("     12.50xxx")));
    // The two bounds hold the cut from both sides: under 65,536 characters, less than a hundredth
    // of the line, yet over four times the width of the view, so that the cut end is not seen.
    EXPECT_LT(shown.size(), 64 * 1024);
    const QFontMetrics metrics(view->font());
    EXPECT_GT(metrics.horizontalAdvance(shown), 4 * view->viewport()->width());
    // Only the text for display is shortened; the tape keeps the whole line.
    EXPECT_EQ(tape.line(0).size(), longLine.size());
}

TEST_F(WindowTest, about_shows_the_same_box_twice_and_keeps_what_was_typed)
{
    // Records the box of each showing, so that the two can be compared by address after both are
    // closed.
    std::vector<QWidget*> shown;
    onModal([&](QWidget* w) {
        shown.push_back(w);
        auto* about = qobject_cast<vornel::app::AboutForm*>(w);
        ASSERT_NE(about, nullptr);
        // The first showing checks the given text and adds " ok" at its end; the second must find
        // the addition still there. This works only if closing hides the form and the next showing
        // does not fill the memo again.
        if (shown.size() == 1) {
            EXPECT_EQ(about->windowTitle(), QStringLiteral("О программе"));
            EXPECT_EQ(about->size(), QSize(287, 200));
            EXPECT_TRUE(about->memo()->toPlainText().startsWith(QStringLiteral("Автор -\n")));
            EXPECT_TRUE(about->memo()->toPlainText().endsWith(
                QStringLiteral("лишь бы не чистить \nмашинки!")));
            about->memo()->moveCursor(QTextCursor::End);
            QTest::keyClicks(about->memo(), QStringLiteral(" ok"));
        } else {
            EXPECT_TRUE(about->memo()->toPlainText().endsWith(QStringLiteral("машинки! ok")));
        }
        QTest::mouseClick(about->closeButton(), Qt::LeftButton);
    });
    window->menuAction(MenuItem::About1)->trigger();
    window->menuAction(MenuItem::About1)->trigger();
    // Stops the test before shown[0] and shown[1] are read if either showing did not happen.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_EQ(shown[0], aboutForm);
    EXPECT_FALSE(aboutForm->isVisible());
}

TEST_F(WindowTest, off_ends_the_program_with_an_unsaved_tape)
{
    type(QStringLiteral("5+"));
    // Qt ends the application when the last window with this attribute closes. The test checks the
    // attribute and the closing, which together stand for the end of the program.
    ASSERT_TRUE(window->testAttribute(Qt::WA_QuitOnClose));
    click(Control::OffButton);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowTest, exit_in_the_file_menu_ends_the_program)
{
    window->menuAction(MenuItem::Exit1)->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowTest, alt_and_the_underlined_letter_work_the_button)
{
    type(QStringLiteral("5+7"));
    // There must be something to clear: 5 is on the tape with its plus pending, and 7 waits in the
    // field.
    ASSERT_EQ(window->form().calculator().PendingOp, Operator::Plus);
    key(Qt::Key_C, Qt::AltModifier);
    // Qt answers a button's shortcut with an animated click that takes effect a moment later, so
    // the result is waited for rather than read at once.
    EXPECT_TRUE(eventually([&] { return entryText().isEmpty(); }));
    EXPECT_EQ(window->form().calculator().PendingOp, Operator::None);
    EXPECT_TRUE(eventually([&] { return focused() == entry; }));
    key(Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(eventually([&] { return !window->isVisible(); }));
}

// The menu bar takes Alt and a letter first, as on the platform the program comes from: Alt+E
// opens the Edit menu at once, though the button "&Edit" shows the same underlined letter.
TEST_F(WindowTest, alt_e_opens_the_edit_menu_and_the_edit_button_keeps_its_caption)
{
    auto* editMenu = window->findChild<QMenu*>(QStringLiteral("Edit1"));
    ASSERT_NE(editMenu, nullptr);
    key(Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(eventually([&] { return editMenu->isVisible(); }));
    // When two widgets share a shortcut, Qt may only move the focus to one without pressing it.
    // The focus must not land on the button that way.
    EXPECT_NE(focused(), window->button(Control::EditButton));
    EXPECT_EQ(window->button(Control::EditButton)->text(), QStringLiteral("&Edit"));
    // An open menu takes the keyboard and mouse, so it is closed before the test ends.
    editMenu->close();
}

// Tab into a radio group lands on its checked item, whichever that is.
TEST_F(WindowTest, tab_into_a_radio_group_lands_on_the_checked_item)
{
    struct Row {
        const char* name;
        Control group;
        int checked;
        int tabs; // from the entry field
    };
    // The rows share one window, and what one chooses stays for the next. The three start rows
    // must therefore come before those that change a group.
    const Row rows[] = {
        {"precision_at_start", Control::PrecisionGroup, 1, 1},
        {"print_to_at_start", Control::PrintSelectGroup, 1, 2},
        {"columns_at_start", Control::PrintColGroup, 1, 3},
        {"precision_after_choosing_F", Control::PrecisionGroup, 2, 1},
        {"print_to_after_choosing_the_printer", Control::PrintSelectGroup, 0, 2},
        {"columns_after_choosing_4", Control::PrintColGroup, 2, 3},
    };
    for (const Row& row : rows) {
        QAbstractButton* item = window->radioGroup(row.group)->button(row.checked);
        // An item already checked is not clicked, so the start rows test the defaults untouched.
        if (!item->isChecked())
            QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, QPoint(8, item->height() / 2));
        ASSERT_TRUE(item->isChecked()) << row.name;
        // The click may have moved the focus into the group, while `tabs` is counted from the
        // entry field: one Tab to the precision group, two to "Print To:", three to the columns.
        entry->setFocus();
        ASSERT_TRUE(eventually([&] { return focused() == entry; })) << row.name;
        for (int i = 0; i < row.tabs; ++i)
            QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_EQ(focused(), item)
            << row.name << ": the focus is on "
            << (focused()
                    ? focused()->objectName().toStdString() + " '" +
                          qobject_cast<QAbstractButton*>(focused())->text().toStdString() + "'"
                    : std::string("nothing"));
    }
}

// Once the window has been painted: drawing the icon reads the picture, which the first paint
// does not need.
TEST_F(WindowTest, the_window_shows_the_program_icon)
{
    // A second window that is never shown: its attribute must stay unset, which proves that the
    // constructor does not set the icon.
    const vornel::app::MainWindow unpainted;
    EXPECT_FALSE(unpainted.testAttribute(Qt::WA_SetWindowIcon));
    ASSERT_TRUE(eventually([&] { return window->testAttribute(Qt::WA_SetWindowIcon); }));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    const QIcon icon = window->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(32, 32).toImage();
    ASSERT_FALSE(image.isNull());
    // Drawn from the SVG, not an empty square.
    int opaque = 0;
    // Each pixel that is not fully transparent adds 1. At 32 by 32 there are 1024, and more than
    // 256 of them must be painted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(opaque, 32 * 32 / 4);
}
