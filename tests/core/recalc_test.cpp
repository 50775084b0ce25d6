// The recalculation of the tape: the operator in effect, the subtotal and total lines written by
// position, where the walk stops, and the errors it swallows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/form.h"
#include "fake_platform.h"
#include "row_name.h"
#include "tape_lines.h"

using namespace vornel;
using vornel::testing::appendLines;
using vornel::testing::expand;
using vornel::testing::FakePlatform;
using vornel::testing::linesOf;
using vornel::testing::RowName;
using vornel::testing::tapeLine;

namespace {

using enum PrecisionMode;

// One row: the tape before the walk, the tape expected after it, and the accumulator it must
// leave. Both tapes use the shorthand that expand() turns into full lines, where RULE and STARS
// stand for the subtotal and total rules.
struct RecalcCase {
    const char* what;
    PrecisionMode mode;
    std::vector<std::string> before;
    std::vector<std::string> after; // empty: the tape is left as it was
    // Compared with plain equality, so a row needs a value that the walk reaches exactly.
    Amount accumulator;
};

class RecalcTest : public ::testing::Test {
protected:
    FakePlatform platform;
    // Bound to the form inside platform, so platform has to stay declared above it: members are
    // initialised in the order of their declaration.
    Form& form = *platform.form;

    // Replaces the whole tape. Selection, top line and calculator state are set by the tests after
    // this call, so that they apply to the new lines.
    void load(const std::vector<std::string>& lines)
    {
        form.tape().clear();
        appendLines(form.tape(), lines);
    }
};

class RecalcWalk : public RecalcTest, public ::testing::WithParamInterface<RecalcCase> {};

TEST_P(RecalcWalk, rewrites_the_subtotals_and_total_and_leaves_the_accumulator)
{
    const RecalcCase& c = GetParam();
    // The mode is set before the lines are loaded, so nothing the click does to the tape can reach
    // the lines under test.
    form.clickPrecision(c.mode);
    load(expand(c.before));
    form.RecalcTape();
    // An empty `after` is read as "unchanged", so a row cannot state that a tape with lines
    // becomes empty.
    EXPECT_EQ(linesOf(form.tape()), expand(c.after.empty() ? c.before : c.after));
    EXPECT_EQ(form.calculator().Accumulator, c.accumulator);
}

// Every amount is applied with the mark of the line above, and the first one with plus: 10.00 +,
// 20.00 -, 5.00 + gives 10, 30, 25. After a subtotal the operator is plus again, so a minus above
// the rule still leads to 30 + 5 = 35, while a times gives 0 + 5 = 5. A bare 0 under times gives 0
// and then plus, hence 5; with a blank before it times stays, hence 0. In whole mode 10.40 twice
// gives 10, then 20.4 rounded to 20, where rounding only the sum 20.8 would give 21.
INSTANTIATE_TEST_SUITE_P(
    Tapes, RecalcWalk,
    ::testing::Values(
        RecalcCase{"empty tape", TwoDecimals, {}, {}, 0},
        RecalcCase{"the last mark is not applied", TwoDecimals, {"5.00 *"}, {}, 5},
        RecalcCase{"each amount under the mark above it",
                   TwoDecimals,
                   {"10.00 +", "20.00 -", "5.00 +"},
                   {},
                   25},
        RecalcCase{"subtotal line rewritten below the rule",
                   TwoDecimals,
                   {"10.00 +", "20.00 +", "RULE", "anything", "5.00 +"},
                   {"10.00 +", "20.00 +", "RULE", "30.00 =", "5.00 +"},
                   35},
        RecalcCase{"a times above the rule makes the running result 0",
                   TwoDecimals,
                   {"10.00 +", "20.00 *", "RULE", "x", "5.00 +"},
                   {"10.00 +", "20.00 *", "RULE", "30.00 =", "5.00 +"},
                   5},
        RecalcCase{"a minus above the rule leaves the running result",
                   TwoDecimals,
                   {"10.00 +", "20.00 -", "RULE", "x", "5.00 +"},
                   {"10.00 +", "20.00 -", "RULE", "30.00 =", "5.00 +"},
                   35},
        RecalcCase{"total line below the first total rule",
                   TwoDecimals,
                   {"10.00 +", "20.00 -", "STARS", "old", "STARS"},
                   {"10.00 +", "20.00 -", "STARS", "30.00 <", "STARS"},
                   30},
        RecalcCase{"nothing below the first total block is read or written",
                   TwoDecimals,
                   {"1.00 +", "STARS", "old", "STARS", "RULE", "keep", "7.00 +", "STARS", "keep2",
                    "STARS"},
                   {"1.00 +", "STARS", "1.00 <", "STARS", "RULE", "keep", "7.00 +", "STARS",
                    "keep2", "STARS"},
                   1},
        RecalcCase{"a subtotal rule as the last line",
                   TwoDecimals,
                   {"10.00 +", "20.00 +", "RULE"},
                   {},
                   30},
        RecalcCase{"a total rule as the last line", TwoDecimals, {"10.00 +", "STARS"}, {}, 10},
        RecalcCase{"an empty line ends the walk",
                   TwoDecimals,
                   {"10.00 +", "|", "5.00 +", "RULE", "x"},
                   {},
                   10},
        RecalcCase{"an empty line below a rule is simply replaced",
                   TwoDecimals,
                   {"10.00 +", "RULE", "|", "5.00 +"},
                   {"10.00 +", "RULE", "10.00 =", "5.00 +"},
                   15},
        RecalcCase{"a bare '0' resets the operator to plus",
                   TwoDecimals,
                   {"10.00 *", "|0*", "5.00 +"},
                   {},
                   5},
        RecalcCase{"a '0' with a blank before it does not",
                   TwoDecimals,
                   {"10.00 *", "| 0*", "5.00 +"},
                   {},
                   0},
        RecalcCase{"',0' is a bare 0 once the separators are gone",
                   TwoDecimals,
                   {"10.00 *", "|,0*", "5.00 +"},
                   {},
                   5},
        RecalcCase{"thousands separators are removed before parsing",
                   TwoDecimals,
                   {"1,234.50 +", "1.00 +"},
                   {},
                   1235.5L},
        RecalcCase{"separators and control characters at the ends go before parsing",
                   TwoDecimals,
                   {"|\t1,2,3.5 ,+", "1.00 +"},
                   {},
                   124.5L},
        RecalcCase{"a long amount text with separators",
                   Floating,
                   {"|1" + std::string(20, '0') + "," + std::string(60, '0') + " +", "1 +"},
                   {},
                   1e80L},
        RecalcCase{"a line with no operator mark is parsed whole and leaves the next amount out",
                   TwoDecimals,
                   {"10.00 +", "30.00 =", "5.00 +"},
                   {},
                   3010},
        RecalcCase{"every step is rounded to the mode in force",
                   Whole,
                   {"10.40 +", "10.40 +", "RULE", "x"},
                   {"10.40 +", "10.40 +", "RULE", "20 ="},
                   20},
        RecalcCase{"floating mode neither rounds nor groups",
                   Floating,
                   {"1,000.125 +", "0.25 +", "RULE", "x"},
                   {"1,000.125 +", "0.25 +", "RULE", "1000.375 ="},
                   1000.375L},
        RecalcCase{"a rule as the first line",
                   TwoDecimals,
                   {"RULE", "x", "4.00 /", "2.00 +"},
                   {"RULE", "0.00 =", "4.00 /", "2.00 +"},
                   2}),
    RowName());

// An overflow ends the walk: the subtotal already written stays, the one below the fault keeps
// its old text, and Accumulator keeps the value reached before the faulty step.
TEST_F(RecalcTest, overflow_keeps_what_was_done)
{
    form.clickPrecision(PrecisionMode::Floating);
    // The walk reaches 5, writes the subtotal, and adds 1E4900 under plus. The times mark then
    // applies to the second 1E4900, and that product lies beyond the range of an extended long
    // double, so the last rule is not reached.
    load(expand({"5.00 +", "RULE", "x", "1E4900 *", "1E4900 +", "RULE", "old"}));
    form.RecalcTape();
    EXPECT_EQ(linesOf(form.tape()),
              expand({"5.00 +", "RULE", "5 =", "1E4900 *", "1E4900 +", "RULE", "old"}));
    // Equality holds although 5 was added first: 5 is far below the last digit that a long double
    // keeps at 1e4900.
    EXPECT_EQ(form.calculator().Accumulator, 1e4900L);
}

// Every piece of state is given a value that a reset would change, so an unwanted side effect of
// the walk shows up.
TEST_F(RecalcTest, leaves_calculator_flags_keypad_and_view_alone)
{
    // Indexes 0 to 39 hold the amounts, 40 the rule and 41 the line to be rewritten. The length
    // also leaves room for a top line of 10.
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back(tapeLine("1.00 +"));
    lines.push_back(tapeLine("RULE"));
    lines.push_back(tapeLine("x"));
    load(lines);
    form.tape().setTop(10);
    // The pending times must not leak into the walk: the first amount is still added under plus,
    // which gives 40 instead of 0.
    setCalculatorState(form,
                       {.PendingOp = Operator::Times, .EntryTyped = true, .TapeClosed = true});
    platform.entry.setText("12");
    // Read after the setup, so that only calls made by the recalculation count.
    int focusCalls = platform.focusCalls;
    form.RecalcTape();
    // Equal to the state set above except for Accumulator, the one field that the walk may change.
    const CalculatorState after{
        .Accumulator = 40, .PendingOp = Operator::Times, .EntryTyped = true, .TapeClosed = true};
    EXPECT_EQ(form.calculator(), after);
    EXPECT_EQ(form.tape().line(41), tapeLine("40.00 ="));
    EXPECT_EQ(platform.text(), "12");
    EXPECT_TRUE(platform.enabled.empty());
    EXPECT_EQ(platform.focusCalls, focusCalls);
    EXPECT_EQ(form.tape().top(), 10);
}

// Replacing a line clears the selection only when that line was the selected one.
TEST_F(RecalcTest, selection_follows_the_replaced_lines)
{
    load(expand({"10.00 +", "RULE", "x", "5.00 +"}));
    // Index 3 is the amount below the subtotal; the walk reads it without replacing it, so it
    // stays selected.
    form.tape().select(3);
    form.RecalcTape();
    EXPECT_EQ(form.tape().selected(), 3);
    // Index 2 already holds "10.00 =" from the first walk. The second walk writes the same text
    // again, and the selection is still cleared: replacing the line counts, not a change of its
    // text.
    form.tape().select(2);
    form.RecalcTape();
    EXPECT_EQ(form.tape().selected(), -1);
}

} // namespace
