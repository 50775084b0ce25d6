// The tape editing commands and the search: refusals, the lines removed or written, the state
// they leave, the selection afterwards and the focus step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/form.h"
#include "fake_platform.h"
#include "row_name.h"
#include "tape_lines.h"

using namespace vornel;
using vornel::testing::appendLines;
using vornel::testing::clicking;
using vornel::testing::expand;
using vornel::testing::FakePlatform;
using vornel::testing::linesOf;
using vornel::testing::RowName;
using vornel::testing::tapeLine;
using vornel::testing::typing;

namespace {

// Runs the form's editing and search commands on tapes that are loaded or typed, then compares the
// tape lines, calculator state, selection and focus. load replaces the tape but not the calculator
// state, so a test that needs a certain accumulator plants it. Dialog actions are queued in
// platform.showings before the command; showing the dialog takes the first one, and with none
// queued the showing is cancelled. A line's mark joins its amount to the one below, so 10.00 *
// above 3.00 + gives 30. resetFocus must come before the command whose focus step focusedEntry is
// to check.
class EditingTest : public ::testing::Test {
protected:
    FakePlatform platform;
    // Refers into platform, so platform must be declared first.
    Form& form = *platform.form;

    void load(const std::vector<std::string>& lines)
    {
        form.tape().clear();
        appendLines(form.tape(), expand(lines));
    }
    // The focus step ran since the last call.
    bool focusedEntry()
    {
        // Counts calls as well as looking at the focus, so an entry field that already had the
        // focus does not pass for a focus step; a second check without a new step gives false.
        bool ran = platform.focusCalls > m_focusCalls && platform.focus == Control::edtExpression;
        m_focusCalls = platform.focusCalls;
        return ran;
    }
    void resetFocus()
    {
        // Written straight to the field rather than through setFocus, so that it does not count as
        // a focus step.
        platform.focus = Control::ResultListBox;
        m_focusCalls = platform.focusCalls;
    }

private:
    int m_focusCalls = 0;
};

// The closed tape '10 + 20 Enter 5 =' as the calculator writes it.
const std::vector<std::string> kClosed = {
    "10.00 +", "20.00 +", "RULE", "30.00 =", "5.00 +", "STARS", "35.00 <", "STARS"};

// The command runs on kClosed with the given line selected, or no line for -1. An empty after
// stands for the unchanged tape, so a row cannot use it to expect an emptied one.
struct CommandCase {
    const char* what;
    void (*command)(Form&);
    long selected;
    std::vector<std::string> after; // empty: unchanged
    Amount accumulator;
    long selectedAfter;
    bool tapeClosedAfter;
};

// CommandCase holds a plain function pointer, which a member function cannot convert to, so the
// four button clicks are wrapped in functions.
void edit(Form& f)
{
    f.EditButtonClick();
}
void insert(Form& f)
{
    f.InsertButtonClick();
}
void del(Form& f)
{
    f.DelButtonClick();
}
void rewind(Form& f)
{
    f.RewindButtonClick();
}
// A marker, not an amount: a row that really expected an accumulator of -1 would be compared with
// 99 instead.
constexpr Amount unchanged = -1; // Accumulator as it stood

class ClosedTapeCommand : public EditingTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ClosedTapeCommand, refuses_deletes_or_rewinds)
{
    const CommandCase& c = GetParam();
    load(kClosed);
    // The 99 disagrees with the tape, whose amounts add up to 35, so a recalculation shows; Minus
    // shows that none of these commands touches PendingOp.
    setCalculatorState(form, {.Accumulator = 99, .PendingOp = Operator::Minus, .TapeClosed = true});
    form.EnableKeypad(false);
    if (c.selected >= 0)
        form.tape().select(c.selected);
    platform.editFormShown = 0;
    resetFocus();
    c.command(form);
    EXPECT_EQ(linesOf(form.tape()), expand(c.after.empty() ? kClosed : c.after));
    EXPECT_EQ(form.calculator().Accumulator, c.accumulator == unchanged ? 99 : c.accumulator);
    EXPECT_EQ(form.tape().selected(), c.selectedAfter);
    EXPECT_EQ(form.calculator().TapeClosed, c.tapeClosedAfter);
    EXPECT_EQ(platform.keypadEnabled(), !c.tapeClosedAfter);
    EXPECT_EQ(form.calculator().PendingOp, Operator::Minus);
    EXPECT_EQ(platform.editFormShown, 0);
    EXPECT_TRUE(focusedEntry());
}

INSTANTIATE_TEST_SUITE_P(
    EditingCommands, ClosedTapeCommand,
    ::testing::Values<CommandCase>(
        CommandCase{"Edit with no selection", edit, -1, {}, unchanged, -1, true},
        CommandCase{"Edit on a subtotal rule", edit, 2, {}, unchanged, 2, true},
        CommandCase{"Edit on a subtotal line", edit, 3, {}, unchanged, 3, true},
        CommandCase{"Edit on the opening total rule", edit, 5, {}, unchanged, 5, true},
        CommandCase{"Edit on the total line", edit, 6, {}, unchanged, 6, true},
        CommandCase{"Edit on the closing total rule", edit, 7, {}, unchanged, 7, true},
        CommandCase{"Insert with no selection", insert, -1, {}, unchanged, -1, true},
        CommandCase{"Insert on a subtotal rule", insert, 2, {}, unchanged, 2, true},
        CommandCase{"Insert on a subtotal line", insert, 3, {}, unchanged, 3, true},
        CommandCase{"Insert on the total line", insert, 6, {}, unchanged, 6, true},
        CommandCase{"Insert on a total rule", insert, 7, {}, unchanged, 7, true},
        CommandCase{"Delete with no selection", del, -1, {}, unchanged, -1, true},
        CommandCase{"Delete on a subtotal rule", del, 2, {}, unchanged, 2, true},
        CommandCase{"Delete on a total rule", del, 5, {}, unchanged, 5, true},
        CommandCase{"Delete on the closing total rule", del, 7, {}, unchanged, 7, true},
        CommandCase{"Delete on the subtotal line takes its rule",
                    del,
                    3,
                    {"10.00 +", "20.00 +", "5.00 +", "STARS", "35.00 <", "STARS"},
                    35,
                    -1,
                    true},
        CommandCase{"Delete on the total line takes the block and reopens the tape",
                    del,
                    6,
                    {"10.00 +", "20.00 +", "RULE", "30.00 =", "5.00 +"},
                    35,
                    -1,
                    false},
        CommandCase{"Delete on the amount line above a rule",
                    del,
                    1,
                    {"10.00 +", "RULE", "10.00 =", "5.00 +", "STARS", "15.00 <", "STARS"},
                    15,
                    -1,
                    true},
        CommandCase{"Rewind with no selection", rewind, -1, {}, unchanged, -1, true},
        CommandCase{"Rewind from the closing total rule",
                    rewind,
                    7,
                    {"10.00 +", "20.00 +", "RULE", "30.00 =", "5.00 +"},
                    35,
                    -1,
                    false},
        CommandCase{"Rewind from a subtotal line goes above its block",
                    rewind,
                    3,
                    {"10.00 +", "20.00 +"},
                    30,
                    -1,
                    false},
        CommandCase{"Rewind to the selected amount line keeps it selected",
                    rewind,
                    1,
                    {"10.00 +", "20.00 +"},
                    30,
                    1,
                    false},
        CommandCase{"Rewind from the first line", rewind, 0, {"10.00 +"}, 10, 0, false}),
    RowName());

// A loaded tape may begin with a rule: the search for an amount line passes above line 0, the
// read fails and nothing changes.
TEST_F(EditingTest, rewind_passing_above_the_first_line_changes_nothing)
{
    load({"RULE", "5.00 =", "STARS"});
    setCalculatorState(form, {.Accumulator = 7, .TapeClosed = true});
    form.tape().select(2);
    resetFocus();
    form.RewindButtonClick();
    EXPECT_EQ(linesOf(form.tape()), expand({"RULE", "5.00 =", "STARS"}));
    EXPECT_TRUE(form.calculator().TapeClosed);
    EXPECT_EQ(form.calculator().Accumulator, 7);
    EXPECT_EQ(form.tape().selected(), 2);
    EXPECT_TRUE(focusedEntry());
}

// A subtotal or total line at the very top of a loaded tape has no line above it to delete.
TEST_F(EditingTest, delete_with_missing_neighbours_deletes_only_what_exists)
{
    load({"9.00 =", "4.00 +", "2.00 <"});
    form.tape().select(0);
    form.DelButtonClick();
    EXPECT_EQ(linesOf(form.tape()), expand({"4.00 +", "2.00 <"}));
    form.tape().select(1);
    // Deletion of the total goes by position: it takes the line above, here the amount 4.00 +,
    // where a rule stands on a tape the calculator wrote. With no amount left the accumulator is
    // 0.
    form.DelButtonClick();
    EXPECT_EQ(linesOf(form.tape()), expand({}));
    EXPECT_EQ(form.calculator().Accumulator, 0);
}

struct EditDialogCase {
    const char* what;
    std::string line;
    std::string shownText;
    char shownOpSign; // the mark, 0 for none
};

class EditDialogOpening : public EditingTest,
                          public ::testing::WithParamInterface<EditDialogCase> {};

TEST_P(EditDialogOpening, edit_opens_the_dialog_with_the_lines_amount_and_mark)
{
    const EditDialogCase& c = GetParam();
    load({c.line});
    form.tape().select(0);
    platform.showings.clear(); // the showing is cancelled
    form.EditButtonClick();
    EXPECT_EQ(platform.shownText, c.shownText);
    EXPECT_EQ(operatorMark(platform.shownOpSign), c.shownOpSign);
    EXPECT_EQ(linesOf(form.tape()), expand({c.line}));
    EXPECT_EQ(form.tape().selected(), 0);
}

// The blanks are trimmed while the commas still stand at the ends of ', 12 ,', so nothing is cut
// and the inner blanks survive as ' 12 '; removing the commas first would give '12'.
INSTANTIATE_TEST_SUITE_P(
    Lines, EditDialogOpening,
    ::testing::Values(EditDialogCase{"grouped amount", "1,234.50 *", "1234.50", '*'},
                      EditDialogCase{"negative amount", "-7.25 -", "-7.25", '-'},
                      EditDialogCase{"no operator mark", "|  12.00  ", "12.00", 0},
                      EditDialogCase{"trimmed first, then the separators removed", "|, 12 ,+",
                                     " 12 ", '+'},
                      EditDialogCase{"an empty line", "|", "", 0}),
    RowName());

TEST_F(EditingTest, edit_with_enter_rewrites_the_line_in_the_mode_in_force)
{
    load({"1,234.50 *", "2.00 +"});
    form.clickPrecision(PrecisionMode::Whole);
    form.tape().select(0);
    platform.showings.push_back(typing("\r"));
    form.EditButtonClick();
    // Only the edited line is rewritten in mode 0; the 2.00 below keeps its decimals. Enter leaves
    // the dialog's '*' in place, hence the multiplication in the result.
    EXPECT_EQ(linesOf(form.tape()), expand({"1,235 *", "2.00 +"}));
    EXPECT_EQ(form.tape().selected(), -1);
    // Every step rounds in mode 0: 1234.5 gives 1235, then times 2.
    EXPECT_EQ(form.calculator().Accumulator, 2470);
}

TEST_F(EditingTest, edit_with_minus_changes_the_mark_but_not_pendingop)
{
    platform.typeAll("10+20+");
    ASSERT_EQ(form.calculator().PendingOp, Operator::Plus);
    form.tape().select(1);
    platform.showings.push_back(typing("25-"));
    form.EditButtonClick();
    EXPECT_EQ(linesOf(form.tape()), expand({"10.00 +", "25.00 -"}));
    EXPECT_EQ(form.calculator().PendingOp, Operator::Plus);
    // 10 + 25: the new minus belongs between 25.00 and a following amount, and there is none.
    EXPECT_EQ(form.calculator().Accumulator, 35);
    EXPECT_EQ(platform.editFormView.text(), "25");
    EXPECT_TRUE(focusedEntry());
}

TEST_F(EditingTest, edit_of_a_line_without_mark_confirmed_with_enter_writes_no_mark)
{
    load({"|7", "3.00 +"});
    form.tape().select(0);
    platform.showings.push_back(typing("\r"));
    form.EditButtonClick();
    // 18 blanks, the amount and one blank make 23 characters; the mark's column is left out
    // altogether, whereas AddTapeLine with mark 0 fills it with a blank.
    EXPECT_EQ(form.tape().line(0), std::string(18, ' ') + "7.00 ");
    // The line's blank mark is no operator: the amount below it leaves the result unchanged.
    EXPECT_EQ(form.calculator().Accumulator, 7);
}

TEST_F(EditingTest, edit_cancelled_changes_nothing)
{
    load({"10.00 +", "20.00 +"});
    setCalculatorState(form, {.Accumulator = 5});
    form.tape().select(1);
    platform.showings.push_back([](EditForm& f, vornel::testing::FakeEditFormView& v) {
        typing("99")(f, v);
        f.CloseButtonClick();
    });
    resetFocus();
    form.EditButtonClick();
    EXPECT_EQ(linesOf(form.tape()), expand({"10.00 +", "20.00 +"}));
    EXPECT_EQ(form.calculator().Accumulator, 5);
    EXPECT_EQ(form.tape().selected(), 1);
    EXPECT_EQ(platform.editFormView.text(), "99");
    EXPECT_TRUE(focusedEntry());
}

TEST_F(EditingTest, insert_above_the_first_line_keeps_it_selected)
{
    load({"10.00 *", "3.00 +"});
    form.tape().select(0);
    // Insert must empty the text left from an earlier showing and start with Plus, whatever was
    // there.
    platform.editFormView.setText("left over");
    platform.showings.push_back([](EditForm& f, vornel::testing::FakeEditFormView& v) {
        typing("2")(f, v);
        f.PlusButtonClick('*');
    });
    form.InsertButtonClick();
    EXPECT_EQ(platform.shownText, "");
    EXPECT_EQ(platform.shownOpSign, Operator::Plus);
    EXPECT_EQ(linesOf(form.tape()), expand({"2.00 *", "10.00 *", "3.00 +"}));
    // The selection follows its line: 10.00 * has moved from 0 to 1. The accumulator is 2 * 10 * 3
    // = 60.
    EXPECT_EQ(form.tape().selected(), 1);
    EXPECT_EQ(form.calculator().Accumulator, 60);
    EXPECT_TRUE(focusedEntry());
}

TEST_F(EditingTest, insert_with_enter_uses_plus)
{
    load({"10.00 *", "3.00 +"});
    form.tape().select(1);
    platform.showings.push_back(typing("\r"));
    form.InsertButtonClick();
    // An empty text counts as 0, so the result is 10 * 0 + 3 = 3.
    EXPECT_EQ(linesOf(form.tape()), expand({"10.00 *", "0.00 +", "3.00 +"}));
    EXPECT_EQ(form.calculator().Accumulator, 3);
}

TEST_F(EditingTest, delete_of_the_total_line_lets_the_calculation_go_on_with_the_old_pendingop)
{
    platform.typeAll("12*5-2\r=");
    ASSERT_TRUE(form.calculator().TapeClosed);
    ASSERT_EQ(form.calculator().PendingOp, Operator::Plus);
    form.tape().select(form.tape().count() - 2);
    form.DelButtonClick();
    EXPECT_FALSE(form.calculator().TapeClosed);
    EXPECT_TRUE(platform.keypadEnabled());
    platform.typeAll("3*");
    // The deleted total leaves 12 * 5 - 2 = 58 in the accumulator, and the Plus left pending by
    // Enter adds the 3: 61. The new mark '*' waits for the next amount.
    EXPECT_EQ(form.calculator().Accumulator, 61);
    EXPECT_EQ(form.tape().lineText(form.tape().count() - 1), tapeLine("3.00 *"));
}

TEST_F(EditingTest, clear_tape_on_a_closed_tape_starts_a_new_calculation)
{
    platform.typeAll("12+5\r=");
    CalculatorState typed = form.calculator();
    // EntryTyped is set to show that clearing the tape leaves it alone while it resets
    // Accumulator, PendingOp and TapeClosed.
    typed.EntryTyped = true;
    setCalculatorState(form, typed);
    platform.entry.setText("7");
    resetFocus();
    form.ClearTapeButtonClick();
    EXPECT_TRUE(form.tape().empty());
    EXPECT_EQ(platform.text(), "");
    EXPECT_TRUE(focusedEntry());
    EXPECT_EQ(form.calculator().Accumulator, 0);
    EXPECT_EQ(form.calculator().PendingOp, Operator::None);
    EXPECT_TRUE(form.calculator().EntryTyped);
    EXPECT_FALSE(form.calculator().TapeClosed);
    EXPECT_TRUE(platform.keypadEnabled());
    platform.typeAll("4/");
    EXPECT_EQ(linesOf(form.tape()), expand({"4.00 /"}));
    EXPECT_EQ(form.calculator().Accumulator, 4);
}

struct SearchCase {
    const char* what;
    std::string typed;
    long found;
};

class SearchText : public EditingTest, public ::testing::WithParamInterface<SearchCase> {};

// Lines as the calculator writes 1234.5 in the modes "0", "F" and "2", and 12.34 in "F": only
// the two-decimal text, with its leading blanks, is found.
TEST_P(SearchText, search_matches_the_two_decimal_text_only)
{
    const SearchCase& c = GetParam();
    const std::vector<std::string> lines = {"1,235 +", "1234.5 +", "12.34 +", "15.00 +",
                                            "1,234.50 +"};
    load(lines);
    platform.showings.push_back(typing(c.typed));
    resetFocus();
    form.Search1Click();
    EXPECT_EQ(form.tape().selected(), c.found);
    // Search leaves the focus where it is, unlike the editing commands.
    EXPECT_FALSE(focusedEntry());
    EXPECT_EQ(linesOf(form.tape()), expand(lines));
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, SearchText,
    ::testing::Values(
        SearchCase{"1234.5 finds its two decimal line, not the whole or floating ones", "1234.5\r",
                   4},
        SearchCase{"12.34 reads the same in modes F and 2", "12.34\r", 2},
        SearchCase{"1235 matches no two decimal text", "1235\r", -1},
        SearchCase{"5 is not found inside 15.00", "5\r", -1},
        SearchCase{"an empty text finds nothing", "\r", -1}),
    RowName());

TEST_F(EditingTest, search_again_goes_down_without_wrapping_or_focus)
{
    platform.typeAll("1234.5+7+1234.5+");
    platform.showings.push_back(typing("1234.5+"));
    form.Search1Click();
    EXPECT_EQ(form.tape().selected(), 0);
    EXPECT_EQ(form.calculator().PendingOp, Operator::Plus);
    resetFocus();
    form.Searchagain1Click();
    EXPECT_EQ(form.tape().selected(), 2);
    form.Searchagain1Click();
    EXPECT_EQ(form.tape().selected(), 2);
    EXPECT_FALSE(focusedEntry());
}

TEST_F(EditingTest, search_cancelled_searches_nothing_and_keeps_the_typed_text)
{
    load({"15.00 +", "0.00 +", "5.00 +"});
    form.tape().select(1);
    platform.showings.push_back([](EditForm& f, vornel::testing::FakeEditFormView& v) {
        typing("5")(f, v);
        f.CloseButtonClick();
    });
    form.Search1Click();
    EXPECT_EQ(form.tape().selected(), 1);
    // The cancelled 5 stays in the dialog, and Search again takes its text from there.
    EXPECT_EQ(platform.editFormView.text(), "5");
    // With no line selected, Search again starts at line 0; 15.00 does not hold the text.
    load({"15.00 +", "0.00 +", "5.00 +"});
    form.Searchagain1Click();
    EXPECT_EQ(form.tape().selected(), 2);
}

} // namespace
