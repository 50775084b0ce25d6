// A kept state of the tape shares its blocks with the tape: every edit of the tape afterwards
// leaves the state's lines as they were, and restoring the state brings back the lines, the
// selection and the top line with one reset notice to the observer.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/tape.h"
#include "row_name.h"
#include "tape_lines.h"

using vornel::kTapeViewRows;
using vornel::Tape;
using vornel::testing::linesOf;

namespace {

// Counts the notices, and the reset's figures.
struct Recorder : vornel::TapeObserver {
    void linesInserted(std::size_t, std::size_t) override { ++inserted; }
    void linesRemoved(std::size_t, std::size_t) override { ++removed; }
    void lineChanged(std::size_t) override { ++changed; }
    void selectionChanged(long) override {}
    void topChanged(long) override {}
    // Taking the reset notice here keeps a restore from being spread over the line, selection and
    // top notices, as the default does. A restore shows as one count in resets, with its figures
    // in last.
    void tapeReset(std::size_t oldCount, std::size_t newCount, long selected, long top) override
    {
        ++resets;
        last = {oldCount, newCount, selected, top};
    }
    int inserted = 0, removed = 0, changed = 0, resets = 0;
    struct Reset {
        std::size_t oldCount, newCount;
        long selected, top;
    } last{};
};

// 2000 lines: several blocks of 512.
Tape longTape()
{
    Tape tape(kTapeViewRows);
    for (int i = 0; i < 2000; ++i)
        tape.append("line " + std::to_string(i));
    return tape;
}

struct EditCase {
    const char* what;
    std::function<void(Tape&)> edit;
};

class TapeStateEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(TapeStateEdits, the_kept_state_keeps_its_lines_and_comes_back_whole)
{
    Tape tape = longTape();
    tape.select(700);
    tape.setTop(690);
    const std::vector<std::string> before = linesOf(tape);
    const Tape::State kept = tape.state();

    GetParam().edit(tape);
    // Guards the checks that follow: after an edit that changed nothing, a restore would prove
    // nothing. The select_and_scroll case touches no line, so the comparison has to take in more
    // than the text.
    ASSERT_FALSE(tape.state().sameAs(kept));

    Recorder recorder;
    // Set only after the edit, so that the recorder counts the notices of the restore alone.
    tape.setObserver(&recorder);
    // Read before the restore, which replaces it. It differs by case: 2600 after the 600
    // insertions, 1488 after a whole block is removed, 0 after clear.
    const std::size_t countAfterEdit = tape.count();
    tape.restore(kept);
    EXPECT_EQ(linesOf(tape), before);
    EXPECT_EQ(tape.selected(), 700);
    EXPECT_EQ(tape.top(), 690);
    EXPECT_TRUE(tape.state().sameAs(kept));
    EXPECT_EQ(recorder.resets, 1);
    EXPECT_EQ(recorder.last.oldCount, countAfterEdit);
    EXPECT_EQ(recorder.last.newCount, 2000u);
    EXPECT_EQ(recorder.last.selected, 700);
    EXPECT_EQ(recorder.last.top, 690);
    // The recorder is destroyed before the tape, being declared after it, and the edits below are
    // not its concern.
    tape.setObserver(nullptr);

    // The restored tape edits as any other, and the state stays as it was kept.
    tape.replace(0, "changed");
    tape.append("more");
    EXPECT_EQ(tape.line(0), "changed");
    // The state outlives two rounds of edits, one before the restore and one after it. A second,
    // empty tape takes the state, so the lines compared come from the state and not from what the
    // first tape still holds.
    Tape other(kTapeViewRows);
    other.restore(kept);
    EXPECT_EQ(linesOf(other), before);
}

INSTANTIATE_TEST_SUITE_P(
    Tape, TapeStateEdits,
    ::testing::Values(EditCase{"append", [](Tape& t) { t.append("new"); }},
                      EditCase{"insert_in_a_middle_block", [](Tape& t) { t.insert(1000, "new"); }},
                      EditCase{"insert_that_splits_a_full_block",
                               [](Tape& t) {
                                   // One block takes 512 lines, so 600 insertions at the same
                                   // place must split the first one.
                                   for (int i = 0; i < 600; ++i)
                                       t.insert(10, "x");
                               }},
                      EditCase{"replace",
                               [](Tape& t) { t.replace(1500, "other text, longer than before"); }},
                      EditCase{"remove", [](Tape& t) { t.remove(3); }},
                      EditCase{"remove_a_whole_block",
                               [](Tape& t) {
                                   // Each removal moves the next line up to 0, so 512 of them use
                                   // up exactly the first block.
                                   for (int i = 0; i < 512; ++i)
                                       t.remove(0);
                               }},
                      EditCase{"remove_from", [](Tape& t) { t.removeFrom(1234); }},
                      EditCase{"clear", [](Tape& t) { t.clear(); }},
                      EditCase{"select_and_scroll",
                               [](Tape& t) {
                                   t.select(5);
                                   t.setTop(0);
                               }}),
    vornel::testing::RowName());

TEST(TapeState, a_line_rewritten_as_it_was_is_the_same_state)
{
    Tape tape = longTape();
    const Tape::State kept = tape.state();
    // No line is selected, so the text alone decides whether the states match.
    tape.replace(100, "line 100");
    EXPECT_TRUE(tape.state().sameAs(kept));
    // One blank at the end is enough to make another state.
    tape.replace(100, "line 100 ");
    EXPECT_FALSE(tape.state().sameAs(kept));
}

// The default reset notice, for an observer that knows only the line notices: the old lines
// removed, then the new ones inserted.
TEST(TapeState, an_observer_without_reset_hears_removal_and_insertion)
{
    // Leaves tapeReset alone, so that the default one runs.
    struct Lines : vornel::TapeObserver {
        void linesInserted(std::size_t first, std::size_t count) override
        {
            log += "+" + std::to_string(first) + ":" + std::to_string(count);
        }
        void linesRemoved(std::size_t first, std::size_t count) override
        {
            log += "-" + std::to_string(first) + ":" + std::to_string(count);
        }
        void lineChanged(std::size_t) override {}
        void selectionChanged(long s) override { log += " s" + std::to_string(s); }
        void topChanged(long t) override { log += " t" + std::to_string(t); }
        std::string log;
    } lines;
    Tape tape(kTapeViewRows);
    tape.append("a");
    // Kept with one line; the tape then grows to three. The restore therefore logs three lines
    // removed at 0, one inserted at 0, then the selection and the top, which are told even though
    // nothing was selected or scrolled.
    const Tape::State kept = tape.state();
    tape.append("b");
    tape.append("c");
    tape.setObserver(&lines);
    tape.restore(kept);
    EXPECT_EQ(lines.log, "-0:3+0:1 s-1 t0");
    tape.setObserver(nullptr);
}

} // namespace
