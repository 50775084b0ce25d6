// The whole window from the keyboard: F6 into the tape and back, the selection keys in the tape,
// and a tape command on the chosen line, with no mouse at all.
#include <QAbstractButton>
#include <QTest>

#include "windowfixture.h"

using vornel::Control;

namespace {

QWidget* tapeWidget(const vornel::app::MainWindow& window)
{
    return window.control(Control::ResultListBox);
}

} // namespace

TEST_F(WindowTest, f6_moves_the_focus_to_the_tape_and_f6_or_esc_back_to_the_entry)
{
    type(QStringLiteral("1+2+"));
    QWidget* tape = tapeWidget(*window);
    key(Qt::Key_F6);
    EXPECT_EQ(focused(), tape);
    QTest::keyClick(tape, Qt::Key_F6);
    EXPECT_EQ(focused(), entry);
    key(Qt::Key_F6);
    ASSERT_EQ(focused(), tape);
    QTest::keyClick(tape, Qt::Key_Escape);
    EXPECT_EQ(focused(), entry);
    // Neither key typed anything or touched the calculation.
    EXPECT_EQ(entryText(), QString());
    EXPECT_EQ(tapeLines(), (std::vector<std::string>{"1.00 +", "2.00 +"}));
    EXPECT_EQ(window->form().tape().selected(), -1);
}

TEST_F(WindowTest, f6_from_another_control_moves_the_focus_to_the_tape)
{
    // Tab from the entry field reaches the "Prec" group's checked button.
    key(Qt::Key_Tab);
    QWidget* radio = focused();
    ASSERT_NE(radio, entry);
    ASSERT_NE(radio, tapeWidget(*window));
    QTest::keyClick(radio, Qt::Key_F6);
    EXPECT_EQ(focused(), tapeWidget(*window));
    QTest::keyClick(focused(), Qt::Key_F6);
    EXPECT_EQ(focused(), entry);
}

TEST_F(WindowTest, the_selection_keys_choose_a_line_and_keep_the_focus_in_the_tape)
{
    type(QStringLiteral("1+2+3+4+"));
    const vornel::Tape& t = window->form().tape();
    QWidget* tape = tapeWidget(*window);
    key(Qt::Key_F6);
    // With nothing selected, Up starts from the bottom line shown, Down from the top one.
    QTest::keyClick(tape, Qt::Key_Up);
    EXPECT_EQ(t.selected(), 3);
    QTest::keyClick(tape, Qt::Key_Up);
    QTest::keyClick(tape, Qt::Key_Up);
    EXPECT_EQ(t.selected(), 1);
    EXPECT_EQ(focused(), tape);
    QTest::keyClick(tape, Qt::Key_End);
    EXPECT_EQ(t.selected(), 3);
    QTest::keyClick(tape, Qt::Key_Home);
    EXPECT_EQ(t.selected(), 0);
    QTest::keyClick(tape, Qt::Key_PageDown);
    EXPECT_EQ(t.selected(), 3);
    EXPECT_EQ(focused(), tape);
    // Letters and digits typed in the tape go nowhere.
    QTest::keyClicks(tape, QStringLiteral("5a"));
    EXPECT_EQ(t.selected(), 3);
    EXPECT_EQ(entryText(), QString());
    // The selection stays when the focus goes back.
    QTest::keyClick(tape, Qt::Key_Escape);
    EXPECT_EQ(focused(), entry);
    EXPECT_EQ(t.selected(), 3);
}

TEST_F(WindowTest, down_in_a_tape_with_nothing_selected_starts_at_the_top_line_shown)
{
    for (int i = 0; i < 30; ++i)
        type(QStringLiteral("1+"));
    const vornel::Tape& t = window->form().tape();
    ASSERT_EQ(t.top(), 11);
    key(Qt::Key_F6);
    QTest::keyClick(tapeWidget(*window), Qt::Key_Down);
    EXPECT_EQ(t.selected(), 11);
    EXPECT_EQ(t.top(), 11);
}

TEST_F(WindowTest, the_keys_of_an_empty_tape_do_nothing)
{
    QWidget* tape = tapeWidget(*window);
    key(Qt::Key_F6);
    for (Qt::Key k :
         {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End})
        QTest::keyClick(tape, k);
    EXPECT_EQ(window->form().tape().selected(), -1);
    EXPECT_EQ(focused(), tape);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(WindowTest, a_line_is_chosen_and_deleted_without_the_mouse)
{
    type(QStringLiteral("10+20+30+"));
    key(Qt::Key_Return);
    ASSERT_EQ(tapeLines(), (std::vector<std::string>{"10.00 +", "20.00 +", "30.00 +",
                                                     std::string(24, '-'), "60.00 ="}));
    QWidget* tape = tapeWidget(*window);
    key(Qt::Key_F6);
    QTest::keyClick(tape, Qt::Key_Home);
    QTest::keyClick(tape, Qt::Key_Down);
    ASSERT_EQ(window->form().tape().selected(), 1);
    // Alt and the underlined letter work "&Delete" from the tape as from the entry field.
    QTest::keyClick(tape, Qt::Key_D, Qt::AltModifier);
    QTRY_COMPARE(window->form().tape().count(), 4u);
    EXPECT_EQ(tapeLines(),
              (std::vector<std::string>{"10.00 +", "30.00 +", std::string(24, '-'), "40.00 ="}));
    EXPECT_EQ(focused(), entry);
}

TEST_F(WindowTest, tab_never_stops_in_the_tape)
{
    QWidget* tape = tapeWidget(*window);
    EXPECT_FALSE(tape->focusPolicy() & Qt::TabFocus);
    // Once round every control that Tab reaches, and a little further.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_NE(focused(), tape) << "after " << i + 1 << " Tab presses";
    }
}
