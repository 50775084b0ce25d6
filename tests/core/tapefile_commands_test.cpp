// The Save and Load commands: the calculator state rebuilt from a loaded tape, the file names
// the dialogs offer, and where each failure leaves the tape and the state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "core/tapefile.h"
#include "expect_error.h"
#include "fake_platform.h"
#include "row_name.h"
#include "tape_lines.h"
#include "test_files.h"

using namespace vornel;
using vornel::testing::errorOf;
using vornel::testing::FakePlatform;
using vornel::testing::RowName;
using vornel::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

using vornel::testing::kDashes;
using vornel::testing::kStars;

// Runs the form's Load and Save handlers against a fake platform and real files in a temporary
// folder. A test writes a file, queues its path as the answer the file dialog will give, clicks
// the button, and then compares the tape, the calculator state, the keypad, the focus and the
// dialogs' names. The answer has to be queued before the click, because the handler uses it up
// while it runs. Tests that expect a value to change or to stay first set it to something else, so
// that a leftover cannot pass for a result.
class TapeFileCommands : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return m_folder.path(name); }
    void writeFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    // Puts CR LF after the last line too, so an empty string at the end of the list is a real
    // empty line of the file: {"1 +", ""} gives "1 +", CR LF, CR LF, which loads as two lines.
    std::string fileLines(const std::vector<std::string>& lines) const
    {
        std::string b;
        for (const auto& l : lines)
            b += l + "\r\n";
        return b;
    }
    // Gives the text of the error that the click ended with, or "" when the load went through.
    std::string load(const std::string& name)
    {
        p.fileAnswers.push_back(path(name));
        return errorOf([&] { p.form->LoadButtonClick(); });
    }

    FakePlatform p;
    TempFolder m_folder;
};

TEST_F(TapeFileCommands, a_closed_tape_comes_back_closed_with_its_total_worked_out_again)
{
    // The total in the file is wrong on purpose. The mark after an amount joins it to the next
    // one, so 10.00 + 20.00 makes 30, and the minus after 20.00 is left pending. The 999.00 must
    // be replaced by 30.00 on the tape.
    writeFile("closed.tap", fileLines({"                 10.00 +", "                 20.00 -",
                                       kStars, "                999.00 <", kStars}));
    p.focus = Control::LoadButton;
    EXPECT_EQ(load("closed.tap"), "");
    EXPECT_TRUE(p.form->calculator().TapeClosed);
    EXPECT_FALSE(p.keypadEnabled());
    EXPECT_EQ(p.form->calculator().PendingOp, Operator::Minus);
    EXPECT_EQ(p.form->calculator().Accumulator, 30);
    EXPECT_EQ(p.lines()[3], "                 30.00 <");
    // Five lines were loaded, so index 4 is the closing rule: a load selects the last line.
    EXPECT_EQ(p.form->tape().selected(), 4);
    EXPECT_EQ(p.focus, Control::edtExpression);
}

TEST_F(TapeFileCommands, an_open_tape_comes_back_open_with_its_pending_operator)
{
    // Starts closed with the keypad off, so the load itself has to open both again.
    setCalculatorState(*p.form, {.TapeClosed = true});
    p.form->EnableKeypad(false);
    // The two empty strings are lines five and six. The search for the operator goes up past them,
    // the subtotal and its rule, and stops at the "*" after 20.00.
    writeFile("open.tap", fileLines({"                 10.00 +", "                 20.00 *",
                                     kDashes, "                 30.00 =", "", ""}));
    EXPECT_EQ(load("open.tap"), "");
    EXPECT_FALSE(p.form->calculator().TapeClosed);
    EXPECT_TRUE(p.keypadEnabled());
    EXPECT_EQ(p.form->calculator().PendingOp, Operator::Times);
    EXPECT_EQ(p.form->tape().count(), 6u);
    EXPECT_EQ(p.form->tape().selected(), 5);
}

struct PendingOpCase {
    const char* what;
    std::vector<std::string> lines;
    char op; // the mark, 0 for none
};

class PendingOpFromFile : public TapeFileCommands,
                          public ::testing::WithParamInterface<PendingOpCase> {};

// The rules end in "-" and "*" and must be passed over before a mark is read.
TEST_P(PendingOpFromFile, pending_operator_from_the_nearest_operator_mark)
{
    const PendingOpCase& c = GetParam();
    writeFile("ops.tap", fileLines(c.lines));
    // An operator from before the load must not survive it: the file of rules alone expects no
    // mark, and a leftover Divide would fail there.
    setCalculatorState(*p.form, {.PendingOp = Operator::Divide});
    EXPECT_EQ(load("ops.tap"), "");
    EXPECT_EQ(operatorMark(p.form->calculator().PendingOp), c.op);
}

// Only an exact rule is passed over as one. 25 dashes are too long for a rule, so their last
// character counts as a minus and wins over the "2 *" above. Stars with a blank after them end in
// a space, which is no mark, so the search goes on up to "1 -". In the last row "8 ", "7" and "x =
// 5" give nothing, and "3 +" decides.
INSTANTIATE_TEST_SUITE_P(
    Files, PendingOpFromFile,
    ::testing::Values(
        PendingOpCase{"an amount line", {"                 12.50 +"}, '+'},
        PendingOpCase{"a subtotal block passed over",
                      {"                 12.50 +", kDashes, "                 12.50 ="},
                      '+'},
        PendingOpCase{"a total block passed over",
                      {"                  5.00 /", kStars, "                  5.00 <", kStars},
                      '/'},
        PendingOpCase{"only rules give none", {kDashes, kStars, kDashes}, 0},
        PendingOpCase{
            "stars with a blank and an empty line are no marks", {"1 -", kStars + " ", ""}, '-'},
        PendingOpCase{
            "25 dashes are an amount line with minus", {"2 *", std::string(25, '-')}, '-'},
        PendingOpCase{
            "lines without an operator mark passed over", {"3 +", "x = 5", "7", "8 "}, '+'}),
    RowName());

TEST_F(TapeFileCommands, a_total_rule_then_an_empty_line_loads_open)
{
    // The total block is complete, but the tape counts as closed only when the closing rule is the
    // last line; here an empty line follows it.
    writeFile("t.tap", fileLines({"1 +", kStars, "1 <", kStars, ""}));
    EXPECT_EQ(load("t.tap"), "");
    EXPECT_FALSE(p.form->calculator().TapeClosed);
    EXPECT_TRUE(p.keypadEnabled());
}

// The empty file fails where the last line is read: the tape is empty and open, the rest of
// the state as it was, nothing selected and the focus left where it was.
TEST_F(TapeFileCommands, an_empty_file_ends_with_list_index_out_of_bounds)
{
    // Both files give no lines: byte 26 ends the text, so the amount after it is not read. The
    // literal is split because a hex escape takes in all hex digits that follow, and "\x1a12"
    // would be one character.
    for (const char* bytes : {"", "\x1a"
                                  "12.50 +\r\n"}) {
        // The first pass leaves the tape empty and open, so the old line and the closed state are
        // set up again for the second.
        p.form->tape().append("old");
        setCalculatorState(*p.form,
                           {.Accumulator = 7, .PendingOp = Operator::Times, .TapeClosed = true});
        p.form->EnableKeypad(false);
        p.focus = Control::LoadButton;
        writeFile("empty.tap", bytes);
        EXPECT_EQ(load("empty.tap"), "List index out of bounds");
        EXPECT_EQ(p.form->tape().count(), 0u);
        EXPECT_FALSE(p.form->calculator().TapeClosed);
        EXPECT_TRUE(p.keypadEnabled());
        EXPECT_EQ(p.form->calculator().PendingOp, Operator::Times);
        EXPECT_EQ(p.form->calculator().Accumulator, 7);
        EXPECT_EQ(p.focus, Control::LoadButton);
        // The save dialog has the new name although the load failed.
        EXPECT_EQ(p.form->SaveDialog1.fileName, path("empty.tap"));
    }
}

TEST_F(TapeFileCommands, a_read_error_keeps_the_state_and_the_new_name)
{
    // A folder under a tape's name exists but cannot be read as a file, which makes the read fail
    // without changing permissions.
    fs::create_directory(path("folder.tap"));
    p.form->tape().append("old");
    setCalculatorState(*p.form,
                       {.Accumulator = 3, .PendingOp = Operator::Minus, .TapeClosed = true});
    p.focus = Control::LoadButton;
    EXPECT_EQ(load("folder.tap"), "File access denied");
    // The old line is gone even though nothing could be read in its place.
    EXPECT_EQ(p.form->tape().count(), 0u);
    EXPECT_FALSE(p.form->calculator().TapeClosed);
    EXPECT_TRUE(p.keypadEnabled());
    EXPECT_EQ(p.form->calculator().PendingOp, Operator::Minus);
    EXPECT_EQ(p.form->calculator().Accumulator, 3);
    EXPECT_EQ(p.form->tape().selected(), -1);
    EXPECT_EQ(p.focus, Control::LoadButton);
    EXPECT_EQ(p.form->SaveDialog1.fileName, path("folder.tap"));
}

TEST_F(TapeFileCommands, a_missing_file_is_file_not_found)
{
    p.form->tape().append("old");
    EXPECT_EQ(load("missing.tap"), "File not found");
    EXPECT_EQ(p.form->tape().count(), 0u);
}

// A file named on the command line: its error names it as it was given, where Load's error box
// says only what the dialog's file did.
TEST_F(TapeFileCommands, the_command_lines_file_is_named_in_its_error)
{
    fs::create_directory(path("folder.tap"));
    writeFile("empty.tap", "");
    // The rows fail at different points: a name missing from an existing folder, a folder in place
    // of a file, a file that opens but has no last line, and a path whose folder is missing. The
    // prefix has to appear in all of them except the row with no name.
    const struct {
        std::string given;
        std::string error;
    } cases[] = {
        {path("missing.tap"), path("missing.tap") + ": File not found"},
        {path("folder.tap"), path("folder.tap") + ": File access denied"},
        {path("empty.tap"), path("empty.tap") + ": List index out of bounds"},
        {path("no/such/folder.tap"), path("no/such/folder.tap") + ": Invalid filename"},
        // Nothing to name.
        {"", "File not found"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { p.form->loadTapeFile(c.given); }), c.error) << c.given;
        // The open dialog keeps the given name after a failed load too.
        EXPECT_EQ(p.form->OpenDialog1.fileName, c.given);
    }
    // The same missing file, now through the dialog, gives the bare text without the path.
    p.fileAnswers.push_back(path("missing.tap"));
    EXPECT_EQ(errorOf([&] { p.form->LoadButtonClick(); }), "File not found");
}

TEST_F(TapeFileCommands, cancelled_dialogs_change_nothing_but_the_focus)
{
    p.form->tape().append("                 12.50 +");
    p.form->tape().select(0);
    setCalculatorState(*p.form, {.PendingOp = Operator::Plus});
    p.focus = Control::LoadButton;
    // An empty answer stands for a cancelled dialog; the first is for Load, the second for Save.
    p.fileAnswers = {"", ""};
    EXPECT_EQ(errorOf([&] { p.form->LoadButtonClick(); }), "");
    EXPECT_EQ(errorOf([&] { p.form->SaveButtonClick(); }), "");
    EXPECT_EQ(p.lines(), std::vector<std::string>{"                 12.50 +"});
    EXPECT_EQ(p.form->tape().selected(), 0);
    EXPECT_EQ(p.form->calculator().PendingOp, Operator::Plus);
    EXPECT_EQ(p.focus, Control::edtExpression);
}

// The next save offers the file just loaded, and taking that name saves over it.
TEST_F(TapeFileCommands, the_save_dialog_offers_the_loaded_file)
{
    writeFile("a.tap", fileLines({"                  1.00 +"}));
    EXPECT_EQ(load("a.tap"), "");
    p.form->tape().append("                  2.00 +");
    p.fileAnswers.push_back(FakePlatform::kAcceptOffered);
    EXPECT_EQ(errorOf([&] { p.form->SaveButtonClick(); }), "");
    // Stops the test here if a dialog was not shown, since the next lines index both entries: the
    // load's dialog first, then the save's.
    ASSERT_EQ(p.fileNamesOffered.size(), 2u);
    EXPECT_EQ(p.fileNamesOffered[0], "");
    EXPECT_EQ(p.fileNamesOffered[1], path("a.tap"));
    // Read in binary so that the CR LF pairs are compared as they stand in the file.
    std::ifstream f(path("a.tap"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, fileLines({"                  1.00 +", "                  2.00 +"}));
}

TEST_F(TapeFileCommands, a_failed_save_shows_the_error_and_skips_the_focus_step)
{
    p.form->tape().append("1 +");
    // A cancelled save moves the focus to the expression field, but a failed one ends before that
    // step, so the focus must still be on the button.
    p.focus = Control::SaveButton;
    p.fileAnswers.push_back(path("no/folder/x.tap"));
    EXPECT_EQ(errorOf([&] { p.form->SaveButtonClick(); }), "Invalid filename");
    EXPECT_EQ(p.focus, Control::SaveButton);
}

// A file can end with an empty line: a subtotal writes nothing back to it and appends the
// subtotal block below it.
TEST_F(TapeFileCommands, subtotal_after_a_loaded_empty_last_line)
{
    writeFile("e.tap", fileLines({"                 12.50 +", ""}));
    EXPECT_EQ(load("e.tap"), "");
    EXPECT_EQ(p.form->calculator().PendingOp, Operator::Plus);
    p.form->btnEqualsClick();
    EXPECT_EQ(p.lines(), (std::vector<std::string>{"                 12.50 +", "", kDashes,
                                                   "                 12.50 ="}));
}

} // namespace

// Loading the file that stands on the tape as it was loaded changes nothing: no undo step. A
// file of other lines is a step, and Undo brings the lines loaded before back.
TEST_F(TapeFileCommands, loading_the_same_lines_again_is_no_step)
{
    std::vector<std::string> lines;
    // The amounts run from 10 to 89, so all lines have the same length.
    for (int i = 0; i < 1500; ++i)
        lines.push_back("                 " + std::to_string(10 + i % 80) + ".00 +");
    writeFile("long.tap", fileLines(lines));
    lines[1400] = "                 77.00 -";
    writeFile("other.tap", fileLines(lines));
    ASSERT_EQ(load("long.tap"), "");
    const std::vector<std::string> loaded = p.lines();
    // Taken after the first load, so the checks below count only the steps added by the later
    // loads.
    const std::size_t depth = p.form->history().undoDepth();
    ASSERT_EQ(load("long.tap"), "");
    EXPECT_EQ(p.form->history().undoDepth(), depth);
    ASSERT_EQ(load("other.tap"), "");
    EXPECT_EQ(p.form->history().undoDepth(), depth + 1);
    EXPECT_EQ(p.lines()[1400], "                 77.00 -");
    // One undo must bring back all 1500 lines, as the whole load is a single step.
    p.form->Undo1Click();
    EXPECT_EQ(p.lines(), loaded);
}
