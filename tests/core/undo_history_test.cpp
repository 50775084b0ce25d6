// The undo history's bounds: the last 100 steps, and no more than its byte budget in the lines
// the steps keep, the oldest steps going first; Undo and Redo move steps between its two stacks
// and keep the count of bytes.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/undo_history.h"

using vornel::FormState;
using vornel::Tape;
using vornel::UndoHistory;
using vornel::UndoStep;

namespace {

// A step that keeps the old text of a line of `bytes` bytes, which it removed.
UndoStep stepKeeping(std::size_t bytes, char fill)
{
    Tape tape(vornel::kTapeViewRows);
    tape.append(std::string(bytes, fill));
    tape.recordChanges();
    tape.remove(0);
    UndoStep s{FormState{}, tape.takeChanges()};
    s.state.calculator.Accumulator = fill;
    return s;
}

UndoStep stepTo(vornel::Amount accumulator)
{
    UndoStep s;
    s.state.calculator.Accumulator = accumulator;
    return s;
}

TEST(UndoHistory, keeps_the_last_100_steps)
{
    UndoHistory history;
    for (int i = 0; i < 105; ++i)
        history.recordStep(stepTo(i));
    EXPECT_EQ(history.undoDepth(), 100u);
    // The oldest kept is step 5.
    std::optional<UndoStep> back;
    for (int i = 0; i < 100; ++i)
        back = history.undo();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->state.calculator.Accumulator, 5);
    EXPECT_FALSE(history.undo());
}

TEST(UndoHistory, the_oldest_steps_go_when_the_kept_lines_pass_the_budget)
{
    UndoHistory history(100000);
    for (char c : std::string("abcd"))
        history.recordStep(stepKeeping(40000, c));
    // Each step keeps a line of 40 kB: two fit in 100 kB.
    EXPECT_EQ(history.undoDepth(), 2u);
    EXPECT_LE(history.bytesKept(), 100000u);
    EXPECT_GE(history.bytesKept(), 80000u);
    EXPECT_EQ(history.undo()->state.calculator.Accumulator, 'd');
    EXPECT_EQ(history.undo()->state.calculator.Accumulator, 'c');
    EXPECT_EQ(history.bytesKept(), 0u);
}

// The only step left is kept whatever it holds: the last command can always be undone.
TEST(UndoHistory, a_step_past_the_budget_alone_is_kept)
{
    UndoHistory history(1000);
    history.recordStep(stepKeeping(10, 'a'));
    history.recordStep(stepKeeping(5000, 'b'));
    EXPECT_EQ(history.undoDepth(), 1u);
    EXPECT_EQ(history.undo()->state.calculator.Accumulator, 'b');
}

TEST(UndoHistory, a_new_step_clears_redo_and_redo_keeps_the_count)
{
    UndoHistory history;
    history.recordStep(stepKeeping(100, 'a'));
    const std::size_t kept = history.bytesKept();
    std::optional<UndoStep> back = history.undo();
    ASSERT_TRUE(back);
    EXPECT_EQ(history.bytesKept(), 0u);
    history.undone(stepKeeping(100, 'b'));
    EXPECT_TRUE(history.canRedo());
    std::optional<UndoStep> forward = history.redo();
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->state.calculator.Accumulator, 'b');
    history.redone(std::move(*back));
    EXPECT_EQ(history.bytesKept(), kept);
    EXPECT_FALSE(history.canRedo());
    ASSERT_TRUE(history.undo());
    history.undone(stepTo(1));
    history.recordStep(stepTo(2));
    EXPECT_FALSE(history.canRedo());
}

// A step is told by what the state block shows: a zero that became a negative zero is a change,
// and a NaN that stays a NaN is none, where the amounts' own comparison says the opposite.
TEST(FormState, compares_the_accumulator_as_the_state_block_shows_it)
{
    FormState zero;
    FormState negativeZero;
    negativeZero.calculator.Accumulator = -0.0L;
    EXPECT_TRUE(zero.calculator == negativeZero.calculator);
    EXPECT_FALSE(zero.sameAs(negativeZero));

    FormState nan;
    nan.calculator.Accumulator = std::numeric_limits<vornel::Amount>::quiet_NaN();
    FormState otherNan = nan;
    EXPECT_FALSE(nan.calculator == otherNan.calculator);
    EXPECT_TRUE(nan.sameAs(otherNan));

    FormState pending;
    pending.calculator.PendingOp = vornel::Operator::Plus;
    EXPECT_FALSE(zero.sameAs(pending));
}

} // namespace
