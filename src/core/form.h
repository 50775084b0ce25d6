// The main window's behaviour, toolkit-free: the calculator state, the tape, the choices of the
// three radio groups and the remembered file names, with every handler of the main window. The
// Qt window and vornel-replay create one Form, forward each click, key and menu choice to the
// handler of the same name, and show the error box for an error that a handler lets through.
//
// The handlers are split into source files by concern: form.cpp (start-up, the window's own
// handlers, dispatch), form_entry.cpp (entry field and keypad), form_calculator.cpp (operators,
// subtotal, total), form_recalc.cpp, form_editing.cpp, form_search.cpp, form_tapefile.cpp and
// form_print.cpp; form_undo.cpp holds the undo history's commands and form_clipboard.cpp the
// copy and paste commands.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/calculator_state.h"
#include "core/controls.h"
#include "core/journal/session_record.h"
#include "core/number/amount.h"
#include "core/number/operator.h"
#include "core/platform.h"
#include "core/tape.h"
#include "core/undo_history.h"

namespace vornel {

// Works the subtotals, the total and the running result out again from the lines of `tape`, as
// RecalcTape does for the window's tape; gives the running result.
Amount recalculateTape(Tape& tape, PrecisionMode precision);
// The last subtotal or total line of `tape`, as Recent tapes shows it; empty when it has none.
std::string_view lastResultLine(const Tape& tape);

class Form {
public:
    // Creates the main window's state and runs FormCreate.
    Form(const Platform& platform, int viewRows);

    const CalculatorState& calculator() const { return m_calculator; }

    Tape& tape() { return m_tape; }
    const Tape& tape() const { return m_tape; }

    // The selected items of the radio groups.
    PrecisionMode precisionMode() const { return m_precision; }
    int printSelect() const { return m_printSelect; }
    int printColumns() const { return m_printColumns; }

    // The file dialogs' settings and remembered names.
    FileDialog SaveDialog1;
    FileDialog OpenDialog1;

    // The user's actions, as the window delivers them. Each runs the handler of its control.
    void click(Control button);
    void menu(MenuItem item);
    // Clicks the item of PrecisionGroup that chooses `mode`; PrecisionGroupClick runs only for
    // a new mode.
    void clickPrecision(PrecisionMode mode);
    void clickPrintSelect(int index) { m_printSelect = index; }
    void clickPrintColumns(int index) { m_printColumns = index; }
    // The user selects tape line i (a click on the list).
    void selectTapeLine(long i);
    // The user moves the selection to line i with a key while the tape has the focus: the line
    // is selected as a click selects it, but the focus stays in the tape, so that the next key
    // goes on from there.
    void moveTapeSelection(long i);

    // Start-up and the window (form.cpp).
    void FormCreate();
    void OffButtonClick();
    void Exit1Click();
    void About1Click();
    void ResultListBoxClick();

    // Entry field and keypad (form_entry.cpp).
    void AppendToEntry(Control button);
    void btn1Click(Control sender);
    void btnOprClick(Control sender);
    void SpaceButtonClick();
    void btnClearClick();
    void btnBackSpaceClick();
    void edtExpressionChange();
    // Filters a character typed into edtExpression; sets key to 0 when it must not reach it.
    void edtExpressionKeyPress(char& key);
    bool entryFull() const;

    // Operators, subtotal and total (form_calculator.cpp).
    Amount ApplyOperation(Operator op, Amount left, Amount right) const;
    void EnterOperator(Operator op);
    void btnEqualsClick();
    void ItogButtonClick();
    void PrecisionGroupClick();
    void EnableKeypad(bool enabled);
    void AddTapeLine(char mark, Amount amount);

    // Recalculation (form_recalc.cpp).
    void RecalcTape();

    // Editing (form_editing.cpp).
    void EditButtonClick();
    void InsertButtonClick();
    void DelButtonClick();
    void RewindButtonClick();
    void ClearTapeButtonClick();

    // Search (form_search.cpp).
    void Search1Click();
    void Searchagain1Click();

    // Tape files (form_tapefile.cpp).
    void SaveButtonClick();
    void LoadButtonClick();
    // Loads the file named at start-up as Load loads the file chosen in its dialog.
    void loadTapeFile(const std::string& fileName);

    // Printing (form_print.cpp).
    void btnPrintClick();
    // What btnPrintClick sends to the system printer, in the columns chosen, written into
    // `output`: the print preview shows it. Changes nothing.
    void writeSystemPrint(PrintOutput& output) const;

    // The undo history (form_undo.cpp): Edit > Undo and Redo.
    void Undo1Click();
    void Redo1Click();
    const UndoHistory& history() const { return m_history; }
    bool keypadEnabled() const { return m_keypadEnabled; }

    // The journal (form_journal.cpp): from now on each journaled command (every undo step,
    // Undo, Redo and Reopen) hands its record to `journal` before it returns, starting with the
    // whole state as it stands; none keeps nothing, as before.
    void setJournal(Journal* journal);
    // The window closes: its whole state goes to the journal, which takes no more records.
    void endJournal();
    // File > Reopen last tape, and File > Recent tapes' item `which` (0 the last ended).
    void ReopenLast1Click() { reopenTape(0); }
    void reopenTape(std::size_t which);
    // Everything Undo brings back but the lines, as the journal keeps it.
    journal::BesideLines besideLines() const;

    // The clipboard (form_clipboard.cpp): Edit > Copy tape, Copy amounts, Paste amounts, and
    // Ctrl+C and Ctrl+V on the control that has the focus.
    void CopyTape1Click();
    void CopyAmounts1Click();
    void PasteAmounts1Click();
    void copyFrom(Control focused);
    void pasteInto(Control focused);

private:
    // The tests put a calculator state in place through it (tests/support/calculator_hook.h).
    friend class CalculatorStateAccess;

    // Makes the command it guards one undo step: the state before the command is kept when the
    // command changed anything, also when it failed on the way. A command run inside another
    // (a menu item calling a button's handler, the subtotal committing the entry, Paste
    // amounts keying its lines) is part of the outer step.
    class Step {
    public:
        // `alwaysJournaled`: the command is journaled also when it changed nothing (Reopen).
        explicit Step(Form& form, bool alwaysJournaled = false);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        Form& m_form;
        std::optional<FormState> m_before;
        Tape::ForwardMark m_forward{};
        bool m_alwaysJournaled;
    };
    // Journals the command it guards when it ends (Undo, Redo), also when it failed on the way.
    class Journaled {
    public:
        explicit Journaled(Form& form) : m_form(form) {}
        ~Journaled();
        Journaled(const Journaled&) = delete;
        Journaled& operator=(const Journaled&) = delete;

    private:
        Form& m_form;
    };
    // The record of the command that just ended, to the journal; never throws.
    void journalCommand() noexcept;
    std::string snapshotRecord() const;
    // The same made later, on any thread, from the lines frozen as they stand now.
    std::function<std::string()> snapshotMaker() const;

    void focusEntry();
    FormState captureState() const;
    void restoreState(const FormState& state);
    // Goes back (or forward) by a step kept in the history; gives the step that leads back.
    UndoStep takeStepBack(UndoStep step);
    // Types `amount` into the entry field character by character through the key handler and
    // the field, all or nothing; false, with the entry as it was, when the field would not
    // take it whole.
    bool keyIntoEntry(const std::string& amount);
    void loadChosenFile();
    void writePrint(PrintOutput& output, int columns, bool epsonSetup) const;

    Platform m_platform;
    Tape m_tape;
    CalculatorState m_calculator;
    PrecisionMode m_precision = precisionModeOfItem(radioStartItem(Control::PrecisionGroup));
    int m_printSelect = radioStartItem(Control::PrintSelectGroup);
    int m_printColumns = radioStartItem(Control::PrintColGroup);
    bool m_keypadEnabled = true;
    UndoHistory m_history;
    int m_stepDepth = 0;
    Journal* m_journal = nullptr;
};

} // namespace vornel
