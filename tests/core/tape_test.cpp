// The kinds of tape line and the tape view's operations: selection, top line, errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/tape.h"
#include "expect_error.h"
#include "row_name.h"
#include "tape_lines.h"

using namespace vornel;
using vornel::testing::errorOf;
using vornel::testing::linesOf;
using vornel::testing::RowName;

namespace {

struct KindCase {
    const char* what;
    std::string line;
    // The table gives these five flags by position, so their order here must match its rows.
    bool totalRule, subtotalRule, subtotalLine, totalLine, operatorMark;
};

class TapeLineKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(TapeLineKinds, recognition_table)
{
    // Every line goes through all five tests, so a row also says which kinds the line must not be
    // taken for.
    const KindCase& c = GetParam();
    EXPECT_EQ(isTotalRule(c.line), c.totalRule);
    EXPECT_EQ(isSubtotalRule(c.line), c.subtotalRule);
    EXPECT_EQ(isSubtotalLine(c.line), c.subtotalLine);
    EXPECT_EQ(isTotalLine(c.line), c.totalLine);
    EXPECT_EQ(hasOperatorMark(c.line), c.operatorMark);
}

using vornel::testing::kDashes, vornel::testing::kStars;

// A rule is exactly 24 equal characters: 23 stars, 25 dashes or a blank at the end fail. The other
// kinds go by the last character, so a rule also has an operator mark, through its final star or
// dash, while "=" and "<" mark subtotal and total lines and are no operator marks.
INSTANTIATE_TEST_SUITE_P(
    Lines, TapeLineKinds,
    ::testing::Values(
        KindCase{"24 stars", kStars, true, false, false, false, true},
        KindCase{"24 dashes", kDashes, false, true, false, false, true},
        KindCase{"24 stars and a blank", kStars + " ", false, false, false, false, false},
        KindCase{"23 stars", std::string(23, '*'), false, false, false, false, true},
        KindCase{"25 dashes", std::string(25, '-'), false, false, false, false, true},
        KindCase{"a subtotal line", "                 17.00 =", false, false, true, false, false},
        KindCase{"a total line", "                 17.00 <", false, false, false, true, false},
        KindCase{"any line ending in equals", "x = 5", false, false, true, false, false},
        KindCase{"an amount line", "                 12.50 +", false, false, false, false, true},
        KindCase{"an amount with a blank mark", "                  1.00  ", false, false, false,
                 false, false},
        KindCase{"an empty line", "", false, false, false, false, false}),
    RowName());

// The scroll figures in the tests below rest on 19 rows: the last possible top is the line count
// less 19, and 0 when all lines fit.
Tape tapeOf(int n, int rows = 19)
{
    Tape t(rows);
    for (int i = 0; i < n; ++i)
        t.append("line " + std::to_string(i));
    return t;
}

TEST(Tape, reading_a_missing_line_is_list_index_out_of_bounds)
{
    // The lines are 0 to 2, so 3 is the first index past the end, and -1 must be refused before it
    // is turned into an unsigned index.
    Tape t = tapeOf(3);
    EXPECT_THROW(t.line(-1), ListIndexError);
    EXPECT_THROW(t.line(3), ListIndexError);
    EXPECT_THROW(t.replace(3, "x"), ListIndexError);
    EXPECT_THROW(t.select(3), ListIndexError);
    EXPECT_EQ(errorOf<ListIndexError>([&] { t.line(5); }), "List index out of bounds");
}

TEST(Tape, deleting_a_missing_line_does_nothing)
{
    Tape t = tapeOf(3);
    t.select(1);
    t.remove(-1);
    t.remove(3);
    EXPECT_EQ(t.count(), 3u);
    EXPECT_EQ(t.selected(), 1);
}

struct SelectionCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table can capture nothing.
    void (*change)(Tape&);
    // -1 means that no line is selected.
    long selectedAfter;
};

class TapeSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(TapeSelection, selection_follows_changes)
{
    const SelectionCase& c = GetParam();
    Tape t = tapeOf(10);
    t.select(5);
    c.change(t);
    EXPECT_EQ(t.selected(), c.selectedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TapeSelection,
    ::testing::Values(
        SelectionCase{"delete the selected line", [](Tape& t) { t.remove(5); }, -1},
        SelectionCase{"delete a line above", [](Tape& t) { t.remove(2); }, 4},
        SelectionCase{"delete a line below", [](Tape& t) { t.remove(7); }, 5},
        SelectionCase{"insert at the selected index", [](Tape& t) { t.insert(5, "new"); }, 6},
        SelectionCase{"insert above", [](Tape& t) { t.insert(0, "new"); }, 6},
        SelectionCase{"insert below", [](Tape& t) { t.insert(6, "new"); }, 5},
        SelectionCase{"replace the selected line", [](Tape& t) { t.replace(5, "new"); }, -1},
        SelectionCase{"replace another line", [](Tape& t) { t.replace(4, "new"); }, 5},
        SelectionCase{"append", [](Tape& t) { t.append("new"); }, 5},
        SelectionCase{"clear", [](Tape& t) { t.clear(); }, -1}),
    RowName());

TEST(Tape, top_line_requests_are_limited_to_the_scroll_range)
{
    Tape t = tapeOf(30);
    t.setTop(25);
    EXPECT_EQ(t.top(), 11); // 30 lines in 19 rows: lines 11 to 29 show
    // A negative request is not cut to 0: the top stays at 11, where the request before left it.
    t.setTop(-3);
    EXPECT_EQ(t.top(), 11);
    t.setTop(4);
    EXPECT_EQ(t.top(), 4);
    // Five lines fit in 19 rows, so 0 is the only top there is.
    Tape small = tapeOf(5);
    small.setTop(0);
    EXPECT_EQ(small.top(), 0);
    small.setTop(3);
    EXPECT_EQ(small.top(), 0);
}

TEST(Tape, selecting_scrolls_only_as_far_as_needed)
{
    Tape t = tapeOf(100);
    t.setTop(40);
    t.select(45); // shown already
    EXPECT_EQ(t.top(), 40);
    t.select(70); // below the bottom row: it becomes the bottom row
    EXPECT_EQ(t.top(), 52);
    t.select(10); // above: it becomes the top row
    EXPECT_EQ(t.top(), 10);
}

TEST(Tape, deleting_lines_limits_the_top)
{
    // The top starts at its limit, 30 - 19 = 11. With the five last lines gone the limit is 25 -
    // 19 = 6, and the top has to follow it.
    Tape t = tapeOf(30);
    t.setTop(11);
    for (int i = 0; i < 5; ++i)
        t.remove(29 - i);
    EXPECT_EQ(t.top(), 6);
}

TEST(Tape, edits_across_many_blocks_keep_the_order)
{
    // Enough lines to fill several blocks, with edits at block edges.
    std::vector<std::string> model;
    // The model takes the same edits as the tape and is compared once, at the end.
    Tape t;
    for (int i = 0; i < 3000; ++i) {
        model.push_back(std::to_string(i));
        t.append(model.back());
    }
    for (int k = 0; k < 2000; ++k) {
        // The multiplier scatters the edits over the tape in the same order on each run.
        // Insertions and removals come in equal number and appends are added, so the list never
        // runs empty and the remainder is a valid index.
        long i = (k * 7919) % static_cast<long>(model.size());
        switch (k % 4) {
        case 0:
            t.insert(i, "ins" + std::to_string(k));
            model.insert(model.begin() + i, "ins" + std::to_string(k));
            break;
        case 1:
            t.remove(i);
            model.erase(model.begin() + i);
            break;
        case 2:
            // Lengths run from 0 to 48, so some replacements leave an empty line, as at step 50.
            t.replace(i, std::string(k % 50, 'r'));
            model[static_cast<std::size_t>(i)] = std::string(k % 50, 'r');
            break;
        default:
            t.append("app" + std::to_string(k));
            model.push_back("app" + std::to_string(k));
        }
    }
    EXPECT_EQ(linesOf(t), model);
}

TEST(Tape, lines_keep_every_byte)
{
    Tape t;
    // The length is given because the text holds a zero byte, at which a string made from the
    // literal alone would end.
    const std::string odd("a\0b\x1a\n\xff", 6);
    t.append(odd);
    t.append("");
    // More bytes than a 16-bit offset can count.
    t.append(std::string(100000, 'z'));
    EXPECT_EQ(std::string(t.line(0)), odd);
    EXPECT_EQ(t.line(1), "");
    EXPECT_EQ(t.line(2).size(), 100000u);
}

// A source that gives its lines in batches of `batch` and then fails, as a read that fails in
// the middle of a file, or ends.
class FailingSource final : public LineSource {
public:
    // With fails false the source ends normally, by giving no lines.
    FailingSource(std::vector<std::string> lines, std::size_t batch, bool fails = true)
        : m_lines(std::move(lines)), m_batch(batch), m_fails(fails)
    {
    }
    // Gives at most a batch, or less if the caller has room for less. The error comes on the call
    // after the last line was given, so no line is lost with it; a source that does not fail
    // returns 0 there instead.
    std::size_t nextLines(std::string_view* lines, std::size_t max) override
    {
        if (m_next == m_lines.size() && m_fails)
            throw FileError(EIO);
        std::size_t n = 0;
        for (; n < std::min(max, m_batch) && m_next < m_lines.size(); ++n)
            lines[n] = m_lines[m_next++];
        return n;
    }
    std::string* gatheredLine() override { return nullptr; }

private:
    // Left unchanged after construction, because the views handed out point into these strings.
    std::vector<std::string> m_lines;
    std::size_t m_batch;
    bool m_fails;
    std::size_t m_next = 0;
};

// Batches that end before a block is full leave it to be finished by the next one: the blocks
// hold the same lines, facts and bytes as when every batch fills a block.
TEST(Tape, blocks_that_span_batches_hold_no_room_to_spare)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i)
        lines.push_back(std::string(static_cast<std::size_t>(i % 40), ' ') + std::to_string(i) +
                        ".25 " + "+-*/"[i % 4]);
    // The source is gone when the tape is returned, so the tape must hold the text itself and not
    // views of it.
    auto loaded = [&](std::size_t batch) {
        auto t = std::make_unique<Tape>();
        FailingSource source(lines, batch, false);
        t->appendLinesFrom(source);
        return t;
    };
    // Batches of 512 fill a block each time, which makes this the measure for the others. 3000
    // lines make five full blocks and one of 440.
    const std::unique_ptr<Tape> whole = loaded(512);
    // None of these fills a block in one batch: after 300 lines, for example, the first block
    // still needs 212 from the next.
    for (std::size_t batch : {1u, 7u, 300u, 511u}) {
        SCOPED_TRACE("batches of " + std::to_string(batch));
        const std::unique_ptr<Tape> t = loaded(batch);
        EXPECT_EQ(linesOf(*t), lines);
        // Stops the test on a difference, since the loop reads blocks of both tapes by the same
        // index.
        ASSERT_EQ(t->blockCount(), whole->blockCount());
        for (std::size_t b = 0; b < t->blockCount(); ++b) {
            EXPECT_EQ(t->blockFacts(b).lines, whole->blockFacts(b).lines) << b;
            EXPECT_EQ(t->blockFacts(b).records, whole->blockFacts(b).records) << b;
        }
        // Equal use of memory shows that finishing a block over several batches leaves no extra
        // capacity behind.
        EXPECT_EQ(t->memoryUsed(), whole->memoryUsed());
    }
}

// Keeps each insertion as first line and count, so a test can tell one notice for all lines from
// several small ones.
struct InsertedNotices : TapeObserver {
    std::vector<std::pair<std::size_t, std::size_t>> inserted;
    void linesInserted(std::size_t first, std::size_t count) override
    {
        inserted.emplace_back(first, count);
    }
    void linesRemoved(std::size_t, std::size_t) override {}
    void lineChanged(std::size_t) override {}
    void selectionChanged(long) override {}
    void topChanged(long) override {}
};

// The lines given before the failure stay appended, also those gathered for a block not yet
// made, and the observer hears of them once; the error goes on.
TEST(Tape, lines_given_before_a_failing_source_stay_appended)
{
    // 1300 lines are more than two blocks, so some are in finished blocks and some in one still
    // being gathered when the source fails.
    std::vector<std::string> lines;
    for (int i = 0; i < 1300; ++i)
        lines.push_back(std::to_string(i) + ".00 +");
    for (std::size_t batch : {1u, 7u, 512u}) {
        SCOPED_TRACE("batches of " + std::to_string(batch));
        Tape t;
        // The tape is not empty to begin with, so the new lines start at 1, and the notice must
        // say so.
        t.append("before");
        InsertedNotices notices;
        t.setObserver(&notices);
        FailingSource source(lines, batch);
        EXPECT_EQ(errorOf([&] { t.appendLinesFrom(source); }), "I/O error 5");
        std::vector<std::string> expected{"before"};
        expected.insert(expected.end(), lines.begin(), lines.end());
        EXPECT_EQ(linesOf(t), expected);
        // One notice for all 1300 lines, even where they came one at a time.
        EXPECT_EQ(notices.inserted, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 1300}}));
        // The notices are destroyed before the tape, being declared after it.
        t.setObserver(nullptr);
    }
}

// Another tape's lines appended whole share its blocks: a change of either afterwards leaves the
// other as it was; the observer hears of them once; Undo takes them back off; the change log
// going forward has each line, for the journal.
TEST(Tape, the_lines_of_another_tape_are_appended_and_shared_until_either_changes)
{
    Tape other;
    std::vector<std::string> lines;
    for (int i = 0; i < 1300; ++i)
        lines.push_back(std::to_string(i) + ".00 +");
    other.appendLines({lines.begin(), lines.end()});
    Tape t;
    t.append("before");
    InsertedNotices notices;
    t.setObserver(&notices);
    // Both records are opened after "before" was appended, so that line is in neither: the forward
    // log has 1300 texts, not 1301, and undoing leaves it on the tape.
    t.keepForward(true);
    t.recordChanges();
    t.appendLinesOf(other);
    // Taken before the replacements below, so it holds the appending alone.
    Tape::Changes changes = t.takeChanges();
    std::vector<std::string> expected{"before"};
    expected.insert(expected.end(), lines.begin(), lines.end());
    EXPECT_EQ(linesOf(t), expected);
    EXPECT_EQ(notices.inserted, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 1300}}));
    ASSERT_EQ(t.forward().textCount(), 1300u);
    EXPECT_EQ(t.forward().text(1299), lines.back());

    t.replace(1, "changed");
    other.replace(1299, "changed too");
    EXPECT_EQ(other.line(0), lines.front());
    EXPECT_EQ(t.line(1300), lines.back());
    EXPECT_EQ(t.line(1), "changed");
    // Puts the line back, so that the lines stand as they did when the changes were taken, before
    // those are undone.
    t.replace(1, lines.front());

    t.undo(std::move(changes));
    EXPECT_EQ(linesOf(t), std::vector<std::string>{"before"});
    // Undoing takes the shared lines off this tape only.
    EXPECT_EQ(other.count(), 1300u);
    t.setObserver(nullptr);
}

} // namespace
