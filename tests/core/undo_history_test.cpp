// The undo history's bounds: the last 100 steps, and no more than its byte budget beside the
// tape as it stands, the oldest steps going first; Undo and Redo move states between its two
// stacks and keep the count of bytes.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/undo_history.h"

using vornel::FormState;
using vornel::Tape;
using vornel::UndoHistory;

namespace {

// A state whose tape is one block of `bytes` bytes of its own.
FormState stateWithBlock(std::size_t bytes, char fill)
{
    Tape tape(19);
    tape.append(std::string(bytes, fill));
    FormState s;
    s.tape = tape.state();
    s.calculator.Accumulator = fill;
    return s;
}

TEST(UndoHistory, keeps_the_last_100_steps)
{
    UndoHistory history;
    FormState s;
    for (int i = 0; i < 105; ++i) {
        FormState before;
        before.calculator.Accumulator = i;
        history.recordStep(before, s);
    }
    EXPECT_EQ(history.undoDepth(), 100u);
    // The oldest kept is step 5.
    std::optional<FormState> back;
    for (int i = 0; i < 100; ++i)
        back = history.undo(FormState{});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->calculator.Accumulator, 5);
    EXPECT_FALSE(history.undo(FormState{}));
}

TEST(UndoHistory, the_oldest_steps_go_when_the_kept_blocks_pass_the_budget)
{
    UndoHistory history(100000);
    const FormState after = stateWithBlock(10, 'z');
    for (char c : std::string("abcd"))
        history.recordStep(stateWithBlock(40000, c), after);
    // Each step holds a block of 40 kB the tape does not share: two fit in 100 kB.
    EXPECT_EQ(history.undoDepth(), 2u);
    EXPECT_LE(history.bytesKept(), 100000u);
    EXPECT_EQ(history.undo(FormState{})->calculator.Accumulator, 'd');
    EXPECT_EQ(history.undo(FormState{})->calculator.Accumulator, 'c');
    EXPECT_EQ(history.bytesKept(), 0u);
}

TEST(UndoHistory, a_step_sharing_its_blocks_with_the_tape_costs_little_of_the_budget)
{
    UndoHistory history(100000);
    Tape tape(19);
    tape.append(std::string(60000, 'x'));
    FormState before;
    before.tape = tape.state();
    for (int i = 0; i < 3; ++i)
        history.recordStep(before, before);
    EXPECT_EQ(history.undoDepth(), 3u);
    EXPECT_LT(history.bytesKept(), 1000u);
    // Once the tape has changed its block, a step before the change holds the old block.
    tape.append("more");
    FormState after;
    after.tape = tape.state();
    history.recordStep(before, after);
    EXPECT_GE(history.bytesKept(), 60000u);
    EXPECT_EQ(history.undoDepth(), 4u);
}

TEST(UndoHistory, a_new_step_clears_redo_and_redo_keeps_the_count)
{
    UndoHistory history;
    const FormState a = stateWithBlock(10, 'a');
    const FormState b = stateWithBlock(10, 'b');
    history.recordStep(a, b);
    const std::size_t kept = history.bytesKept();
    ASSERT_TRUE(history.undo(b));
    EXPECT_TRUE(history.canRedo());
    EXPECT_EQ(history.redo(a)->calculator.Accumulator, 'b');
    EXPECT_EQ(history.bytesKept(), kept);
    ASSERT_TRUE(history.undo(b));
    history.recordStep(a, b);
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
