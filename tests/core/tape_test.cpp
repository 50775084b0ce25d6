// The kinds of tape line and the tape view's operations: selection, top line, errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/tape.h"
#include "expect_error.h"
#include "tape_lines.h"

using namespace vornel;
using vornel::testing::errorOf;
using vornel::testing::linesOf;

namespace {

struct KindCase {
    std::string line;
    bool totalRule, subtotalRule, subtotalLine, totalLine, operatorMark;
};

TEST(TapeLineKinds, recognition_table)
{
    const std::string stars(24, '*'), dashes(24, '-');
    const std::vector<KindCase> cases = {
        {stars, true, false, false, false, true},
        {dashes, false, true, false, false, true},
        {stars + " ", false, false, false, false, false},
        {std::string(23, '*'), false, false, false, false, true},
        {std::string(25, '-'), false, false, false, false, true},
        {"                 17.00 =", false, false, true, false, false},
        {"                 17.00 <", false, false, false, true, false},
        {"x = 5", false, false, true, false, false},
        {"                 12.50 +", false, false, false, false, true},
        {"                  1.00  ", false, false, false, false, false},
        {"", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line '" + c.line + "'");
        EXPECT_EQ(isTotalRule(c.line), c.totalRule);
        EXPECT_EQ(isSubtotalRule(c.line), c.subtotalRule);
        EXPECT_EQ(isSubtotalLine(c.line), c.subtotalLine);
        EXPECT_EQ(isTotalLine(c.line), c.totalLine);
        EXPECT_EQ(hasOperatorMark(c.line), c.operatorMark);
    }
}

Tape tapeOf(int n, int rows = 19)
{
    Tape t(rows);
    for (int i = 0; i < n; ++i)
        t.append("line " + std::to_string(i));
    return t;
}

TEST(Tape, reading_a_missing_line_is_list_index_out_of_bounds)
{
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

TEST(Tape, selection_follows_changes)
{
    struct Case {
        const char* what;
        void (*change)(Tape&);
        long selectedAfter;
    };
    const Case cases[] = {
        {"delete the selected line", [](Tape& t) { t.remove(5); }, -1},
        {"delete a line above", [](Tape& t) { t.remove(2); }, 4},
        {"delete a line below", [](Tape& t) { t.remove(7); }, 5},
        {"insert at the selected index", [](Tape& t) { t.insert(5, "new"); }, 6},
        {"insert above", [](Tape& t) { t.insert(0, "new"); }, 6},
        {"insert below", [](Tape& t) { t.insert(6, "new"); }, 5},
        {"replace the selected line", [](Tape& t) { t.replace(5, "new"); }, -1},
        {"replace another line", [](Tape& t) { t.replace(4, "new"); }, 5},
        {"append", [](Tape& t) { t.append("new"); }, 5},
        {"clear", [](Tape& t) { t.clear(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tape t = tapeOf(10);
        t.select(5);
        c.change(t);
        EXPECT_EQ(t.selected(), c.selectedAfter);
    }
}

TEST(Tape, top_line_requests_are_limited_to_the_scroll_range)
{
    Tape t = tapeOf(30);
    t.setTop(25);
    EXPECT_EQ(t.top(), 11); // 30 lines in 19 rows: lines 11 to 29 show
    t.setTop(-3);
    EXPECT_EQ(t.top(), 11);
    t.setTop(4);
    EXPECT_EQ(t.top(), 4);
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
    Tape t;
    for (int i = 0; i < 3000; ++i) {
        model.push_back(std::to_string(i));
        t.append(model.back());
    }
    for (int k = 0; k < 2000; ++k) {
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
    const std::string odd("a\0b\x1a\n\xff", 6);
    t.append(odd);
    t.append("");
    t.append(std::string(100000, 'z'));
    EXPECT_EQ(std::string(t.line(0)), odd);
    EXPECT_EQ(t.line(1), "");
    EXPECT_EQ(t.line(2).size(), 100000u);
}

} // namespace
