// The changes of the tape's lines kept while a record is open: undoing them brings back the
// lines as they stood, with the ordinary notices, so that a list that follows the notices shows
// the same lines; the undoing is itself kept, and undoing that goes forward again. What the
// changes hold is what was changed, not the tape.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/form.h"
#include "core/tape.h"
#include "fake_platform.h"
#include "row_name.h"
#include "tape_lines.h"

using vornel::Tape;
using vornel::testing::linesOf;

namespace {

// A list that follows the tape by its notices, as the window's does, reading the lines noticed;
// its selected row moves with the rows inserted and removed above it, as a list view's does.
struct Mirror : vornel::TapeObserver {
    explicit Mirror(const Tape& t) : tape(t), lines(linesOf(t)) {}
    void linesInserted(std::size_t first, std::size_t count) override
    {
        std::vector<std::string> added;
        for (std::size_t k = 0; k < count; ++k)
            added.push_back(tape.lineText(static_cast<long>(first + k)));
        lines.insert(lines.begin() + static_cast<long>(first), added.begin(), added.end());
        if (selected >= static_cast<long>(first))
            selected += static_cast<long>(count);
    }
    void linesRemoved(std::size_t first, std::size_t count) override
    {
        lines.erase(lines.begin() + static_cast<long>(first),
                    lines.begin() + static_cast<long>(first + count));
        if (selected >= static_cast<long>(first + count))
            selected -= static_cast<long>(count);
        else if (selected >= static_cast<long>(first))
            selected = -1;
    }
    void lineChanged(std::size_t i) override { lines.at(i) = tape.lineText(static_cast<long>(i)); }
    void selectionChanged(long s) override { selected = s; }
    void topChanged(long t) override { top = t; }
    const Tape& tape;
    std::vector<std::string> lines;
    long selected = -1;
    long top = 0;
};

// 2000 lines: several blocks of 512.
Tape longTape()
{
    Tape tape(vornel::kTapeViewRows);
    for (int i = 0; i < 2000; ++i)
        tape.append("line " + std::to_string(i));
    return tape;
}

struct EditCase {
    const char* what;
    std::function<void(Tape&)> edit;
};

class TapeChangesEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(TapeChangesEdits, undoing_the_changes_brings_the_lines_back_and_redoing_them_goes_forward)
{
    Tape tape = longTape();
    tape.select(700);
    tape.setTop(690);
    const std::vector<std::string> before = linesOf(tape);
    const Tape::State kept = tape.state();

    tape.recordChanges();
    GetParam().edit(tape);
    Tape::Changes changes = tape.takeChanges();
    const std::vector<std::string> edited = linesOf(tape);
    const Tape::State editedState = tape.state();

    Mirror mirror(tape);
    mirror.selected = tape.selected();
    mirror.top = tape.top();
    tape.setObserver(&mirror);
    tape.recordChanges();
    tape.undo(std::move(changes));
    Tape::Changes forward = tape.takeChanges();
    tape.restore(kept);
    EXPECT_EQ(linesOf(tape), before);
    EXPECT_EQ(mirror.lines, before);
    EXPECT_EQ(tape.selected(), 700);
    EXPECT_EQ(tape.top(), 690);
    EXPECT_EQ(mirror.selected, 700);
    EXPECT_EQ(mirror.top, 690);

    tape.undo(std::move(forward));
    tape.restore(editedState);
    EXPECT_EQ(linesOf(tape), edited);
    EXPECT_EQ(mirror.lines, edited);
    EXPECT_EQ(mirror.selected, tape.selected());
    tape.setObserver(nullptr);

    // The tape edits as any other afterwards.
    tape.replace(0, "changed");
    tape.append("more");
    EXPECT_EQ(tape.line(0), "changed");
    EXPECT_EQ(tape.line(static_cast<long>(tape.count()) - 1), "more");
}

INSTANTIATE_TEST_SUITE_P(
    Tape, TapeChangesEdits,
    ::testing::Values(
        EditCase{"append", [](Tape& t) { t.append("new"); }},
        EditCase{"insert_in_a_middle_block", [](Tape& t) { t.insert(1000, "new"); }},
        EditCase{"insert_that_splits_a_full_block",
                 [](Tape& t) {
                     for (int i = 0; i < 600; ++i)
                         t.insert(10, "x" + std::to_string(i));
                 }},
        EditCase{"replace", [](Tape& t) { t.replace(1500, "other text, longer than before"); }},
        EditCase{"replace_the_same_line_twice",
                 [](Tape& t) {
                     t.replace(5, "first");
                     t.replace(5, "second");
                 }},
        EditCase{"remove", [](Tape& t) { t.remove(3); }},
        EditCase{"remove_a_whole_block",
                 [](Tape& t) {
                     for (int i = 0; i < 512; ++i)
                         t.remove(0);
                 }},
        EditCase{"remove_from_the_middle_of_a_block", [](Tape& t) { t.removeFrom(1234); }},
        EditCase{"remove_from_a_block_start", [](Tape& t) { t.removeFrom(1024); }},
        EditCase{"clear_and_load",
                 [](Tape& t) {
                     t.clear();
                     for (int i = 0; i < 700; ++i)
                         t.append("loaded " + std::to_string(i));
                 }},
        EditCase{"mixed",
                 [](Tape& t) {
                     t.insert(600, "a");
                     t.replace(601, "b");
                     t.remove(10);
                     t.removeFrom(1900);
                     t.append("c");
                     t.replace(1899, "d");
                 }},
        EditCase{"select_and_scroll",
                 [](Tape& t) {
                     t.select(5);
                     t.setTop(0);
                 }}),
    vornel::testing::RowName());

// Lines rewritten as they were are no change; a line changed and changed back leaves the lines
// as they were, and so does a load of the same lines; any other change does not.
TEST(TapeChanges, the_lines_are_left_as_they_were_only_when_every_line_stands_as_before)
{
    const auto left = [](const std::function<void(Tape&)>& edit) {
        Tape tape = longTape();
        tape.recordChanges();
        edit(tape);
        const Tape::Changes changes = tape.takeChanges();
        return tape.leftAsItWas(changes);
    };
    EXPECT_TRUE(left([](Tape& t) { t.replace(100, "line 100"); }));
    EXPECT_TRUE(left([](Tape& t) {
        t.replace(100, "x");
        t.replace(100, "line 100");
    }));
    EXPECT_FALSE(left([](Tape& t) {
        t.replace(100, "x");
        t.replace(101, "line 100");
    }));
    EXPECT_TRUE(left([](Tape& t) {
        const std::vector<std::string> lines = linesOf(t);
        t.clear();
        for (const std::string& l : lines)
            t.append(l);
    }));
    EXPECT_FALSE(left([](Tape& t) {
        t.clear();
        for (int i = 0; i < 2000; ++i)
            t.append("line " + std::to_string(i == 1999 ? 0 : i));
    }));
    EXPECT_FALSE(left([](Tape& t) { t.append("more"); }));
}

// A step that rewrites lines far apart on a long tape keeps their old text, not their blocks.
TEST(TapeChanges, rewriting_lines_far_apart_keeps_only_their_old_text)
{
    Tape tape(vornel::kTapeViewRows);
    for (int i = 0; i < 200000; ++i)
        tape.append("a line of the tape " + std::to_string(i));
    tape.recordChanges();
    for (long i = 0; i < 200000; i += 1000)
        tape.replace(i, "rewritten");
    const Tape::Changes changes = tape.takeChanges();
    EXPECT_LT(changes.bytes(), 200u * 64);
}

// Taking back the changes since a mark leaves those before it, which still undo.
TEST(TapeChanges, rolling_back_to_a_mark_takes_back_only_what_followed_it)
{
    Tape tape = longTape();
    tape.recordChanges();
    tape.append("kept");
    const Tape::ChangeMark mark = tape.changeMark();
    tape.append("taken back");
    tape.replace(3, "taken back too");
    tape.rollBack(mark);
    EXPECT_EQ(tape.count(), 2001u);
    EXPECT_EQ(tape.line(3), "line 3");
    EXPECT_EQ(tape.line(2000), "kept");
    Tape::Changes changes = tape.takeChanges();
    tape.undo(std::move(changes));
    EXPECT_EQ(linesOf(tape), linesOf(longTape()));
}

// Undo and Redo of a step on a long tape tell the window's list only of the lines the step
// changed: a committed amount is one line removed, then one inserted again.
TEST(TapeChanges, undo_of_a_committed_amount_tells_of_one_line)
{
    vornel::testing::FakePlatform p;
    Tape& tape = p.form->tape();
    for (int i = 0; i < 5000; ++i)
        tape.append("                  1.00 +");
    p.typeAll("12.5+");
    struct Log : vornel::TapeObserver {
        void linesInserted(std::size_t first, std::size_t count) override
        {
            text += "+" + std::to_string(first) + ":" + std::to_string(count) + " ";
        }
        void linesRemoved(std::size_t first, std::size_t count) override
        {
            text += "-" + std::to_string(first) + ":" + std::to_string(count) + " ";
        }
        void lineChanged(std::size_t i) override { text += "~" + std::to_string(i) + " "; }
        void selectionChanged(long) override {}
        void topChanged(long) override {}
        std::string text;
    } log;
    tape.setObserver(&log);
    p.form->Undo1Click();
    EXPECT_EQ(log.text, "-5000:1 ");
    EXPECT_EQ(tape.count(), 5000u);
    p.form->Redo1Click();
    EXPECT_EQ(log.text, "-5000:1 +5000:1 ");
    EXPECT_EQ(tape.line(5000), "                 12.50 +");
    tape.setObserver(nullptr);
}

} // namespace
