// The actions of a script and what they print, whatever runs them: each line is read and checked
// here, the dialogs' answers are queued here, the printer devices are set here, and the state
// block is printed here from what the runner shows. A runner only delivers the user's actions
// (to the core's handlers, or as input events to the real window) and reads the state back.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/calculator_state.h"
#include "core/controls.h"
#include "core/journal/session.h"
#include "core/number/amount.h"
#include "script_answers.h"
#include "script_error.h"
#include "scripted_printers.h"

namespace vornel::replay {

// What the state block prints.
struct ShownState {
    std::vector<std::string> lines;
    long selected = -1;
    long top = 0;
    std::string entry;
    std::size_t caret = 0;
    std::size_t selection = 0;
    std::string focus;
    vornel::CalculatorState calculator;
    std::string keypad; // "enabled" or "disabled"
    int groups[3] = {0, 0, 0};
    std::string editformText;
    char opSign = 0;
};

class ScriptRunner {
public:
    // The journal is kept in `journalFolder`, or with none named in a private temporary folder
    // made here and removed with the runner.
    explicit ScriptRunner(std::ostream& out, const std::string& journalFolder = {});
    virtual ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs one line of the script (already trimmed, not empty, no comment). Throws ScriptError.
    void run(const std::string& line, int lineNumber);
    // The script has ended: queued answers left over are an error.
    void finish();
    bool closed() const { return m_closed; }
    // The answers queued that no dialog has taken yet.
    std::size_t queuedAnswers() const { return m_answers.size(); }

protected:
    // The user's actions. The arguments are checked already.
    virtual void typeKey(char c) = 0;
    virtual void clickButton(vornel::Control button) = 0;
    virtual void chooseMenu(vornel::MenuItem item) = 0;
    // group is PrecisionGroup, PrintSelectGroup or PrintColGroup.
    virtual void clickRadio(vornel::Control group, int item) = 0;
    virtual std::size_t tapeLineCount() const = 0;
    virtual void clickTapeLine(long line) = 0;
    virtual std::size_t entryLength() const = 0;
    virtual void placeCaret(std::size_t position, std::size_t length) = 0;
    virtual void closeBox() = 0;
    virtual ShownState shownState() const = 0;
    // The system's clipboard: another program puts text there; the text it holds now.
    virtual void putOnClipboard(const std::string& text) = 0;
    virtual std::string shownClipboard() const = 0;
    // Ctrl+V and Ctrl+C on the control that has the focus.
    virtual void pasteKey() = 0;
    virtual void copyKey() = 0;
    // Called after each action and each typed character, before the next.
    virtual void settle() {}
    // `restart` and `crash`: the window closes with its close box, handing its whole state to
    // its journal; the window goes with nothing more written; a new window starts as the
    // program starts, with the journal of its own session (journal()).
    virtual void closeWindowForRestart() = 0;
    virtual void dropWindow() = 0;
    virtual void startWindow() = 0;

    // The journal of the window's session.
    vornel::journal::Session& journal() { return *m_journal; }

    // The earliest queued answer of one of these kinds, taken from the queue.
    std::optional<Answer> takeAnswer(std::initializer_list<AnswerKind> kinds);
    ScriptedPrinters& printers() { return m_printers; }
    // Where the lines printed as things happen go. Once a fault of the script has been found
    // while a dialog runs, nothing more is printed.
    std::ostream& out() { return m_failed ? m_discard : m_out; }
    // A fault found where it cannot be thrown (inside a dialog's event loop): it is thrown
    // when the action ends, and nothing is printed meanwhile.
    void failLater(const std::string& message);
    // The main window has closed: prints "closed"; answers left over are an error.
    void windowClosed();
    int lineNumber() const { return m_lineNumber; }

private:
    // What follows an action's name on its line: the words, and the rest of the line after the
    // name and the one blank that ends it, as it stands.
    struct Arguments {
        std::string_view action;
        std::vector<std::string> words;
        std::string rest;
    };
    // An action of the script: its name, how many words may follow it (kRestOfLine for both:
    // the rest of the line is its argument, its words not counted; kAnyNumber as `most`: no
    // limit), and what it does.
    struct Action {
        std::string_view name;
        int least;
        int most;
        void (*handler)(ScriptRunner& runner, const Arguments& args);
    };
    static constexpr int kRestOfLine = -1;
    static constexpr int kAnyNumber = -2;
    static const std::vector<Action>& actions();

    void dump();
    void throwIfFailed();
    // An action that ends in a settled window, stopping at the window's closing or a fault.
    void settled();
    void typeKeys(const std::string& keys);
    void clickRadioItem(vornel::Control group, const Arguments& args);
    void queueAnswer(AnswerKind kind, const Arguments& args);
    // The program ends (the window closed, or killed once its journal reached the disk) and
    // starts again.
    void restart(bool crash);

    std::ostream& m_out;
    std::ostringstream m_discard;
    std::deque<Answer> m_answers;
    ScriptedPrinters m_printers;
    bool m_closed = false;
    bool m_failed = false;
    std::string m_failure;
    int m_lineNumber = 0;
    std::string m_journalFolder;
    bool m_privateFolder = false;
    std::unique_ptr<vornel::journal::Session> m_journal;
};

} // namespace vornel::replay
