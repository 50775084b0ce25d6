// Undo as a property of whole sessions: for random scripts of user actions run through the
// replay session, the script and then Undo once gives what the script without its last step
// gives, and Undo then Redo gives the script's own state. Each script ends with a step (a
// command that changed the tape or the calculator's state); the seeds are fixed.
//
// The dump is compared without its `focus` line, since Undo and Redo give the focus to the
// entry field as the other commands do (checked on its own), and without its `editform` line:
// what the amount entry dialog's field holds between showings is the dialog's, not a state of
// the calculation that Undo brings back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script_maker.h"
#include "session.h"
#include "test_files.h"

namespace {

class Runner {
public:
    Runner() : m_session(m_out) {}

    void run(const std::string& line) { m_session.run(line, ++m_lines); }
    // The dump without the lines that Undo does not bring back.
    std::string state()
    {
        const std::size_t from = m_out.str().size();
        run("dump");
        std::istringstream dump(m_out.str().substr(from));
        std::string line, kept;
        while (std::getline(dump, line))
            if (line.rfind("focus ", 0) != 0 && line.rfind("editform ", 0) != 0)
                kept += line + "\n";
        return kept;
    }
    // The focus as the last dump showed it.
    std::string focus() const
    {
        const std::string out = m_out.str();
        const std::size_t at = out.rfind("\nfocus ");
        if (at == std::string::npos)
            return "";
        return out.substr(at + 7, out.find('\n', at + 1) - at - 7);
    }
    std::size_t undoDepth() const { return m_session.form().history().undoDepth(); }
    const vornel::replay::Session& session() const { return m_session; }

private:
    std::ostringstream m_out;
    vornel::replay::Session m_session;
    int m_lines = 0;
};

// Random user actions: typing, the keypad, the operators, subtotal and total, "C", the
// precision, the caret, selecting and the editing commands with their dialog, loading a tape,
// pastes and Undo and Redo themselves.
vornel::testing::ScriptMix undoMix(const std::string& closedFile, const std::string& openFile)
{
    using vornel::testing::ScriptAction;
    return {{{ScriptAction::Typing, 3},
             {ScriptAction::Key, 3},
             {ScriptAction::Click, 2},
             {ScriptAction::Menu, 2},
             {ScriptAction::Precision, 1},
             {ScriptAction::Select, 1},
             {ScriptAction::Caret, 1},
             {ScriptAction::EditCommand, 1},
             {ScriptAction::Load, 1},
             {ScriptAction::Clipboard, 2}},
            {},
            {closedFile, openFile},
            {}};
}

class UndoProperty : public ::testing::Test {
protected:
    void SetUp() override
    {
        write("closed.tap",
              {"                 12.00 +", "                  5.00 +", "------------------------",
               "                 17.00 =", "************************", "                 17.00 <",
               "************************"});
        write("open.tap", {"              1,234.50 *", "                  2.00 -"});
    }

    void write(const std::string& name, const std::vector<std::string>& lines)
    {
        std::ofstream f(path(name), std::ios::binary);
        for (const std::string& l : lines)
            f << l << "\r\n";
    }
    std::string path(const std::string& name) const { return m_folder.path(name); }

    vornel::testing::TempFolder m_folder;
};

TEST_F(UndoProperty, undo_gives_the_script_without_its_last_step_and_redo_the_script_again)
{
    int checked = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        vornel::testing::SeededChoices choices(seed);
        // The script: random actions, then one more that is a step. An action's lines before its
        // last (a line selected, a dialog's answer, the clipboard's text) prepare it: only its
        // last line can be the step, and never a `keys` line, whose characters are each an
        // action of their own.
        std::vector<std::string> script;
        Runner probe;
        bool lastWasStep = false;
        auto play = [&](const std::string& line) {
            const std::size_t depth = probe.undoDepth();
            probe.run(line);
            script.push_back(line);
            lastWasStep = probe.undoDepth() == depth + 1 && line.rfind("keys ", 0) != 0;
            return true;
        };
        vornel::testing::ScriptMaker maker(choices, probe.session(), play,
                                           undoMix(path("closed.tap"), path("open.tap")));
        const int length = 3 + choices.below(40);
        std::string last;
        for (int n = 0; n <= length + 20 && last.empty() && !maker.stopped(); ++n) {
            const std::size_t before = script.size();
            maker.action();
            if (n >= length && script.size() > before && lastWasStep) {
                last = script.back();
                script.pop_back();
            }
        }
        if (last.empty())
            continue; // no step came up to end the script with
        ++checked;

        std::string text;
        for (const std::string& l : script)
            text += l + "\n";
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + text + "-- last step:\n" + last);

        Runner without;
        for (const std::string& line : script)
            without.run(line);
        const std::string beforeStep = without.state();

        Runner whole;
        for (const std::string& line : script)
            whole.run(line);
        whole.run(last);
        const std::string afterStep = whole.state();
        ASSERT_NE(afterStep, beforeStep) << "the last step changed nothing that the dump shows";

        whole.run("menu Undo1");
        ASSERT_EQ(whole.state(), beforeStep);
        EXPECT_EQ(whole.focus(), "edtExpression");
        whole.run("menu Redo1");
        ASSERT_EQ(whole.state(), afterStep);
    }
    // Nearly every seed ends with a step.
    EXPECT_GT(checked, 350);
}

} // namespace
