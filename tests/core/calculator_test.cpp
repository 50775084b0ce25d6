// The calculator: ApplyOperation's arithmetic, rounding and failures, and the subtotal's
// treatment of tapes that only files and editing can bring.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/errors.h"
#include "expect_error.h"
#include "fake_platform.h"
#include "row_name.h"

using namespace vornel;
using vornel::testing::errorOf;
using vornel::testing::FakePlatform;
using vornel::testing::RowName;

namespace {

using enum PrecisionMode;
using enum Operator;

// Checks the arithmetic, the tape and the entry through the form of a FakePlatform that each test
// builds for itself, so no state passes from one test to the next. Some tests call ApplyOperation
// with operands of their own; others type keys or click, then read the tape lines, the entry text
// and the calculator state. Rounding follows the precision mode in force, so the mode is chosen
// before the step it governs.
constexpr Amount kInf = std::numeric_limits<Amount>::infinity();

// ApplyOperation(op, left, right) in the given mode must equal result exactly, with no tolerance.
// Expected fractions carry the L suffix because 3.33 without it is first rounded to double.
struct OpCase {
    const char* what;
    PrecisionMode mode;
    Operator op;
    Amount left, right, result;
};

class ApplyOperationTable : public ::testing::TestWithParam<OpCase> {};

TEST_P(ApplyOperationTable, arithmetic_and_rounding_by_mode)
{
    const OpCase& c = GetParam();
    FakePlatform p;
    p.form->clickPrecision(c.mode);
    EXPECT_EQ(p.form->ApplyOperation(c.op, c.left, c.right), c.result);
}

// The ties show the rounding rule: 7.125 has an exact binary form and gives 7.13, where rounding
// half to even would give 7.12, and -2.5 gives -3, not -2. Without an operator the right operand,
// 99 or 1, plays no part.
INSTANTIATE_TEST_SUITE_P(
    Operations, ApplyOperationTable,
    ::testing::Values(
        OpCase{"mode 2 plus", TwoDecimals, Plus, 10, 20, 30},
        OpCase{"mode 2 minus below zero", TwoDecimals, Minus, 10, 20, -10},
        OpCase{"mode 2 times rounds half away from zero", TwoDecimals, Times, 2.5L, 1.01L,
               2.53L}, // 2.525
        OpCase{"mode 2 divide rounds to cents", TwoDecimals, Divide, 10, 3, 3.33L},
        OpCase{"mode 0 divide rounds to a whole number", Whole, Divide, 7, 4, 2},
        OpCase{"mode 0 rounds a negative half away from zero", Whole, Times, -2.5L, 1, -3},
        OpCase{"mode F divide", Floating, Divide, 10, 4, 2.5L},
        OpCase{"mode F does not round", Floating, Divide, 1, 3, 1.0L / 3},
        // A division by zero is not performed: the left operand, rounded.
        OpCase{"mode 2 divide by zero gives the left operand rounded", TwoDecimals, Divide, 7.125L,
               0, 7.13L},
        OpCase{"mode 2 divide by minus zero", TwoDecimals, Divide, 7, -0.0L, 7},
        OpCase{"mode F divide by zero gives the left operand", Floating, Divide, 7.125L, 0, 7.125L},
        // No operator leaves the left operand, rounded.
        OpCase{"mode 2 no operator gives the left operand rounded", TwoDecimals, None, 1.005L, 99,
               1.01L},
        OpCase{"mode 0 no operator rounds half away from zero", Whole, None, 2.5L, 1, 3}),
    RowName());

TEST(ApplyOperation, overflow_and_invalid_operations_are_errors)
{
    FakePlatform p;
    p.form->clickPrecision(PrecisionMode::Floating);
    Amount big = std::numeric_limits<Amount>::max();
    EXPECT_EQ(errorOf<ArithmeticError>([&] { p.form->ApplyOperation(Times, big, 2); }),
              "Floating point overflow");
    EXPECT_THROW(p.form->ApplyOperation(Plus, big, big), ArithmeticError);
    // Infinity minus infinity has no defined value, nor has infinity times zero below; infinity
    // plus 5 is a plain infinity and therefore no error.
    EXPECT_EQ(
        errorOf<ArithmeticError>([&] { p.form->ApplyOperation(Operator::Minus, kInf, kInf); }),
        "Invalid floating point operation");
    EXPECT_THROW(p.form->ApplyOperation(Times, kInf, 0), ArithmeticError);
}

TEST(ApplyOperation, underflow_and_infinite_operands_pass_silently)
{
    FakePlatform p;
    p.form->clickPrecision(PrecisionMode::Floating);
    // The smallest positive value: its square, or its division by 1e100, is too small to represent
    // and becomes 0 without an error.
    Amount tiny = std::numeric_limits<Amount>::denorm_min();
    EXPECT_EQ(p.form->ApplyOperation(Times, tiny, tiny), 0);
    EXPECT_EQ(p.form->ApplyOperation(Operator::Divide, tiny, 1e100L), 0);
    EXPECT_EQ(p.form->ApplyOperation(Plus, kInf, 5), kInf);
    // Rounding gives 0 for a value that is not a finite number.
    p.form->clickPrecision(PrecisionMode::TwoDecimals);
    EXPECT_EQ(p.form->ApplyOperation(Plus, kInf, 5), 0);
}

TEST(Calculator, operator_on_an_empty_entry_commits_zero)
{
    FakePlatform p;
    p.type('+');
    // The amount is right-aligned in 22 columns, here 18 blanks and 0.00, then come a blank and
    // the mark: 24 characters, the same width as the dashed rule.
    EXPECT_EQ(p.lines(), std::vector<std::string>{"                  0.00 +"});
    EXPECT_EQ(p.form->calculator().Accumulator, 0);
    EXPECT_EQ(p.form->calculator().PendingOp, Plus);
}

TEST(Calculator, add_tape_line_without_mark_writes_a_blank)
{
    FakePlatform p;
    // A mark of 0 is written as a blank, so the line ends in two blanks and keeps its 24
    // characters.
    p.form->AddTapeLine(0, 5);
    EXPECT_EQ(p.lines(), std::vector<std::string>{"                  5.00  "});
}

TEST(Calculator, subtotal_twice_writes_one_block)
{
    FakePlatform p;
    p.typeAll("5+3");
    // The first Enter commits the pending 3 with a + mark, then writes the rule and 5 + 3 = 8; the
    // second adds nothing.
    p.type('\r');
    p.type('\r');
    EXPECT_EQ(p.lines(),
              (std::vector<std::string>{"                  5.00 +", "                  3.00 +",
                                        std::string(24, '-'), "                  8.00 ="}));
}

TEST(Calculator, subtotal_on_an_empty_tape_fails_with_list_index)
{
    FakePlatform p;
    // As after a command left the tape empty with an operator pending.
    setCalculatorState(*p.form, {.PendingOp = Times});
    EXPECT_EQ(errorOf<ListIndexError>([&] { p.form->btnEqualsClick(); }),
              "List index out of bounds");
    // PendingOp has gone from Times to Plus although the call failed: the change is made before
    // the error is raised and is not undone.
    EXPECT_EQ(p.form->calculator().PendingOp, Plus);
    EXPECT_TRUE(p.lines().empty());
}

TEST(Calculator, subtotal_after_an_empty_last_line_leaves_that_line)
{
    FakePlatform p;
    p.form->tape().append("                  4.00 +");
    p.form->tape().append("");
    setCalculatorState(*p.form, {.Accumulator = 4, .PendingOp = Plus});
    p.form->btnEqualsClick();
    EXPECT_EQ(p.lines(),
              (std::vector<std::string>{"                  4.00 +", "", std::string(24, '-'),
                                        "                  4.00 ="}));
}

// The field inserts and erases at its caret; the decimal limit reads the whole text wherever
// the caret stands, and every change puts the caret back at the end.
TEST(Entry, keys_act_at_the_caret_and_the_decimal_limit_reads_the_whole_text)
{
    FakePlatform p;
    p.typeAll("12.34");
    p.setCaret(0);
    p.type('5');
    EXPECT_EQ(p.text(), "12.34");
    p.setCaret(1);
    p.type('\b');
    EXPECT_EQ(p.text(), "2.34");
    EXPECT_EQ(p.entry.caret(), 4u);
    p.type('\b');
    // The caret had moved to the end, so this Backspace takes the 4; with one decimal left, the 7
    // typed at the front is accepted.
    EXPECT_EQ(p.text(), "2.3");
    p.setCaret(0);
    p.type('7');
    EXPECT_EQ(p.text(), "72.3");
}

struct PrecisionSwitchCase {
    const char* what;
    PrecisionMode from, to;
    std::string entry;
    Amount acc;
    std::string entryAfter;
    Amount accAfter;
};

class PrecisionSwitch : public ::testing::TestWithParam<PrecisionSwitchCase> {};

TEST_P(PrecisionSwitch, rewrites_the_entry_and_rounds_the_accumulator)
{
    const PrecisionSwitchCase& c = GetParam();
    FakePlatform p;
    // The starting mode comes before the entry and the accumulator because a click converts both:
    // an accumulator of 1.005 planted first would be rounded to 1 by the click on mode 0.
    p.form->clickPrecision(c.from);
    p.setText(c.entry);
    setCalculatorState(*p.form, {.Accumulator = c.acc});
    p.form->clickPrecision(c.to);
    EXPECT_EQ(p.text(), c.entryAfter);
    EXPECT_EQ(p.form->calculator().Accumulator, c.accAfter);
    // Minus zero compares equal to zero, so the sign needs its own check: -0.4 must become -0.0,
    // not 0.0.
    EXPECT_EQ(std::signbit(p.form->calculator().Accumulator), std::signbit(c.accAfter));
    EXPECT_EQ(p.focus, Control::edtExpression);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PrecisionSwitch,
    ::testing::Values(PrecisionSwitchCase{"to 0 with an empty entry writes 0", TwoDecimals, Whole,
                                          "", 2.5L, "0", 3},
                      PrecisionSwitchCase{"to 2 with an empty entry writes 0.00", Whole,
                                          TwoDecimals, "", 1.005L, "0.00", 1.01L},
                      PrecisionSwitchCase{"F to 2 rounds the entry", Floating, TwoDecimals,
                                          "12.345", 1.0L / 3, "12.35", 0.33L},
                      PrecisionSwitchCase{"2 to F keeps the entry", TwoDecimals, Floating, "12.3",
                                          1.25L, "12.3", 1.25L},
                      PrecisionSwitchCase{"F to 0 keeps the sign of minus zero", Floating, Whole,
                                          "-0.4", -0.4L, "-0", -0.0L}),
    RowName());

} // namespace
