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

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "session.h"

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
    const replay::Session& session() const { return m_session; }

private:
    std::ostringstream m_out;
    replay::Session m_session;
    int m_lines = 0;
};

// Random user actions: typing, the keypad, the operators, subtotal and total, "C", the
// precision, the caret, selecting and the editing commands with their dialog, loading a tape,
// pastes and Undo and Redo themselves.
class ScriptMaker {
public:
    ScriptMaker(unsigned seed, std::string closedFile, std::string openFile)
        : m_random(seed), m_closedFile(std::move(closedFile)), m_openFile(std::move(openFile))
    {
    }

    std::string amount(bool signed_ = true)
    {
        std::string a;
        if (signed_ && pick(6) == 0)
            a += '-';
        const int digits = 1 + pick(5);
        for (int i = 0; i < digits; ++i)
            a += static_cast<char>('0' + pick(10));
        if (pick(3) == 0) {
            a += '.';
            a += static_cast<char>('0' + pick(10));
            if (pick(2) == 0)
                a += static_cast<char>('0' + pick(10));
        }
        return a;
    }

    // One action; `lines` is the tape's line count, `precision` the mode selected now and
    // `entry` the length of the entry's text.
    std::vector<std::string> action(std::size_t lines, int precision, std::size_t entry)
    {
        static const char* const keys[] = {"+", "-", "*", "/", "Enter", "=", "Space", "Backspace"};
        static const char* const buttons[] = {
            "btnPlus",     "btnMinus",  "btnMultiply",  "btnDivide",      "btnEnter",
            "ItogButton",  "btnClear",  "btnBackSpace", "btn7",           "btnDecimal",
            "SpaceButton", "DelButton", "RewindButton", "ClearTapeButton"};
        switch (pick(17)) {
        case 16: {
            const int at = pick(static_cast<int>(entry) + 1);
            return {"caret " + std::to_string(at) + " " +
                    std::to_string(pick(static_cast<int>(entry) - at + 1))};
        }
        case 0:
        case 1:
        case 2:
            return {"keys " + amount()};
        case 3:
        case 4:
        case 5:
            return {std::string("key ") + keys[pick(8)]};
        case 6:
        case 7:
            return {std::string("click ") + buttons[pick(14)]};
        case 8:
            return {"precision " + std::to_string((precision + 1 + pick(2)) % 3)};
        case 9:
            if (lines == 0)
                return {"keys " + amount()};
            return {"select " + std::to_string(pick(static_cast<int>(lines)))};
        case 10:
            if (lines == 0)
                return {"key +"};
            return {"select " + std::to_string(pick(static_cast<int>(lines))),
                    "editform " + amount(false) + (pick(2) ? " Enter" : " -"),
                    pick(2) ? "click EditButton" : "click InsertButton"};
        case 11:
            if (lines == 0)
                return {"click btnClear"};
            return {"select " + std::to_string(pick(static_cast<int>(lines))),
                    pick(2) ? "click DelButton" : "click RewindButton"};
        case 12:
            return {"openfile " + (pick(2) ? m_closedFile : m_openFile), "menu Load1"};
        case 13:
            return {"clipboard " + amount(), "paste"};
        case 14:
            return {"clipboard " + amount() + "\\n" + amount(), "menu PasteAmounts1"};
        default:
            return {pick(3) ? "menu Undo1" : "menu Redo1"};
        }
    }

    int pick(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }

private:
    std::mt19937 m_random;
    std::string m_closedFile, m_openFile;
};

class UndoProperty : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("vornel-undo-property-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(m_dir);
        write("closed.tap",
              {"                 12.00 +", "                  5.00 +", "------------------------",
               "                 17.00 =", "************************", "                 17.00 <",
               "************************"});
        write("open.tap", {"              1,234.50 *", "                  2.00 -"});
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    void write(const std::string& name, const std::vector<std::string>& lines)
    {
        std::ofstream f(m_dir / name, std::ios::binary);
        for (const std::string& l : lines)
            f << l << "\r\n";
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

TEST_F(UndoProperty, undo_gives_the_script_without_its_last_step_and_redo_the_script_again)
{
    int checked = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        ScriptMaker maker(seed, path("closed.tap"), path("open.tap"));
        // The script: random actions, then one more that is a step.
        std::vector<std::string> script;
        Runner probe;
        const int length = 3 + maker.pick(40);
        std::string last;
        for (int n = 0; n <= length + 20 && last.empty(); ++n) {
            // An action's lines before its last (a line selected, a dialog's answer, the
            // clipboard's text) prepare it: only its last line can be the step.
            std::vector<std::string> a =
                maker.action(probe.session().form().tape().count(),
                             precisionItemOf(probe.session().form().precisionMode()),
                             probe.session().entryText().size());
            for (std::size_t k = 0; k + 1 < a.size(); ++k) {
                probe.run(a[k]);
                script.push_back(a[k]);
            }
            const std::size_t depth = probe.undoDepth();
            probe.run(a.back());
            if (n >= length && probe.undoDepth() == depth + 1)
                last = a.back();
            else
                script.push_back(a.back());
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
