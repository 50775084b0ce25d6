// A session rebuilt from its records: the changes made in order, the recalculation run where the
// step ran it, a snapshot starting the tape anew, and a step that does not fit the tape ending the
// rebuild with nothing of it made.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/form.h"
#include "core/journal/session_rebuild.h"
#include "tape_lines.h"

using namespace vornel;
using namespace vornel::journal;
using vornel::testing::linesOf;

namespace {

// Stands for the recalculation: writes the number of lines and the mode into the last line, so
// that the test sees where and in which mode it ran.
void markLast(Tape& tape, PrecisionMode precision)
{
    if (tape.empty())
        return;
    tape.replace(static_cast<long>(tape.count()) - 1,
                 "recalc of " + std::to_string(tape.count()) + " in " +
                     std::to_string(static_cast<int>(precision)));
}

BesideLines selecting(long line)
{
    BesideLines s;
    s.selected = line;
    return s;
}

struct Payloads {
    std::vector<std::string> payloads;
    void add(const Record& r) { payloads.push_back(encode(r)); }
    std::vector<std::string_view> views() const { return {payloads.begin(), payloads.end()}; }
};

} // namespace

TEST(JournalRebuild, steps_are_made_again_in_order_with_their_recalculations)
{
    Payloads j;
    j.add(StepRecord{{LinesInserted{0, {"a", "b", "c"}}}, selecting(2)});
    j.add(StepRecord{{LinesInserted{1, {"x"}}, LineReplaced{3, "C"}, LinesRemoved{0, 1},
                      Recalculated{PrecisionMode::Floating}},
                     selecting(1)});
    j.add(StepRecord{{LinesRemoved{1, 2}}, selecting(0)});
    Tape tape;
    const Rebuilt r = rebuild(j.views(), tape, markLast);
    EXPECT_EQ(linesOf(tape), (std::vector<std::string>{"x"}));
    EXPECT_EQ(r.recordsUsed, 3u);
    EXPECT_TRUE(r.anyRecord);
    EXPECT_FALSE(r.closed);
    EXPECT_EQ(r.beside.selected, 0);

    Tape before;
    j.payloads.pop_back();
    rebuild(j.views(), before, markLast);
    EXPECT_EQ(linesOf(before), (std::vector<std::string>{"x", "b", "recalc of 3 in 2"}));
}

TEST(JournalRebuild, a_snapshot_starts_the_tape_anew_and_an_end_record_says_the_window_closed)
{
    Payloads j;
    j.add(StepRecord{{LinesInserted{0, {"old"}}}, selecting(0)});
    j.add(SnapshotRecord{{"s1", "s2"}, selecting(1)});
    j.add(StepRecord{{LinesInserted{2, {"s3"}}}, selecting(2)});
    BesideLines atClose = selecting(2);
    atClose.entryText = "12";
    atClose.caret = 1;
    j.add(EndRecord{atClose, 0, 0, ""});
    Tape tape;
    const Rebuilt r = rebuild(j.views(), tape, markLast);
    EXPECT_EQ(linesOf(tape), (std::vector<std::string>{"s1", "s2", "s3"}));
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.beside.entryText, "12");
    EXPECT_EQ(r.beside.caret, 1);
}

// A step whose changes pass the tape's end is no step of this journal: nothing of it is made,
// and the records after it are not read.
TEST(JournalRebuild, a_step_that_does_not_fit_ends_the_rebuild_with_nothing_of_it_made)
{
    const std::vector<std::vector<LineChange>> misfits = {
        {LinesInserted{0, {"fits"}}, LinesInserted{5, {"past the end"}}},
        {LineReplaced{2, "no such line"}},
        {LinesRemoved{1, 2}},
        {LinesRemoved{0, 1}, LinesRemoved{0, 2}},
    };
    for (const std::vector<LineChange>& misfit : misfits) {
        Payloads j;
        j.add(StepRecord{{LinesInserted{0, {"a", "b"}}}, selecting(1)});
        j.add(StepRecord{misfit, selecting(-1)});
        j.add(StepRecord{{LinesInserted{2, {"after"}}}, selecting(2)});
        Tape tape;
        const Rebuilt r = rebuild(j.views(), tape, markLast);
        EXPECT_EQ(linesOf(tape), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(r.recordsUsed, 1u);
        EXPECT_EQ(r.beside.selected, 1);
    }
}

// The recalculation stops at a fault of the arithmetic as it stopped when the step was made: the
// rebuild goes on with the lines it left.
TEST(JournalRebuild, a_recalculation_that_fails_leaves_its_lines_and_the_rebuild_goes_on)
{
    Payloads j;
    j.add(StepRecord{{LinesInserted{0, {"a", "b"}}, Recalculated{PrecisionMode::Whole}},
                     selecting(0)});
    j.add(StepRecord{{LinesInserted{2, {"c"}}}, selecting(2)});
    Tape tape;
    const Rebuilt r = rebuild(j.views(), tape, [](Tape& t, PrecisionMode) {
        t.replace(0, "rewritten before the fault");
        throw std::overflow_error("Floating point overflow");
    });
    EXPECT_EQ(linesOf(tape), (std::vector<std::string>{"rewritten before the fault", "b", "c"}));
    EXPECT_EQ(r.recordsUsed, 2u);
}

TEST(JournalRebuild, a_damaged_payload_ends_the_rebuild)
{
    Payloads j;
    j.add(StepRecord{{LinesInserted{0, {"a"}}}, selecting(0)});
    j.payloads.push_back("no record");
    j.add(StepRecord{{LinesInserted{1, {"b"}}}, selecting(1)});
    Tape tape;
    const Rebuilt r = rebuild(j.views(), tape, markLast);
    EXPECT_EQ(linesOf(tape), (std::vector<std::string>{"a"}));
    EXPECT_EQ(r.recordsUsed, 1u);

    Tape none;
    EXPECT_FALSE(rebuild({}, none, markLast).anyRecord);
}

// Steps that append lines at the end are made many at a time; the lines they gather point into
// the records read (a text's leading blanks are put back in a store). Every other change, a
// snapshot, a recalculation and the end of the journal come between gathered lines here, and
// the tape must be the one the steps give made one by one, with facts that the real
// recalculation reads alike.
TEST(JournalRebuild, appended_lines_gathered_across_steps_give_the_tape_made_step_by_step)
{
    const auto recalculate = [](Tape& t, PrecisionMode p) { recalculateTape(t, p); };
    Payloads j;
    Tape expected;
    const auto amount = [](std::size_t i) {
        return std::string(8 + i % 9, ' ') + std::to_string(i % 997) + ".25 " + "+-"[i % 2];
    };
    for (std::size_t i = 0; i < 70'000; ++i) {
        const std::string line = amount(i);
        const std::size_t end = expected.count();
        expected.insert(static_cast<long>(end), line);
        if (i % 5'000 != 4'999) {
            j.add(StepRecord{{LinesInserted{end, {line}}}, selecting(static_cast<long>(i))});
        } else {
            // In the same step: a line replaced by a text with blanks, one put in the middle,
            // one removed, a subtotal rule and the line below it, which the recalculation
            // writes, and the recalculation.
            const std::string replaced = "   " + std::to_string(i) + ".00 +";
            const std::string middle = "      7.00 -";
            expected.replace(static_cast<long>(end), replaced);
            expected.insert(static_cast<long>(expected.count() / 2), middle);
            const std::size_t half = (end + 1) / 2;
            expected.remove(1);
            expected.insert(static_cast<long>(expected.count()), std::string(kSubtotalRule));
            expected.insert(static_cast<long>(expected.count()), "below");
            recalculate(expected, PrecisionMode::TwoDecimals);
            j.add(StepRecord{{LinesInserted{end, {line}}, LineReplaced{end, replaced},
                              LinesInserted{half, {middle}}, LinesRemoved{1, 1},
                              LinesInserted{end + 1, {kSubtotalRule, "below"}},
                              Recalculated{PrecisionMode::TwoDecimals}},
                             selecting(static_cast<long>(i))});
        }
        if (i == 20'000) {
            // A snapshot of the tape as it stands, amid the gathering.
            std::vector<std::string> lines = linesOf(expected);
            j.add(SnapshotRecord{{lines.begin(), lines.end()}, selecting(-1)});
        }
    }
    j.add(StepRecord{{Recalculated{PrecisionMode::Floating}}, selecting(3)});
    recalculate(expected, PrecisionMode::Floating);
    Tape tape;
    const Rebuilt r = rebuild(j.views(), tape, recalculate);
    EXPECT_EQ(r.recordsUsed, j.payloads.size());
    EXPECT_EQ(r.beside.selected, 3);
    ASSERT_EQ(tape.count(), expected.count());
    EXPECT_EQ(linesOf(tape), linesOf(expected));
    // The facts the walk reads: the same recalculation over both gives the same accumulator.
    EXPECT_EQ(recalculateTape(tape, PrecisionMode::Whole),
              recalculateTape(expected, PrecisionMode::Whole));
}
