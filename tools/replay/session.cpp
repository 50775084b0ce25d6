// Runs the actions of a script through the core's handlers.
#include "session.h"

#include <cerrno>

#include "core/errors.h"
#include "core/sys/posix_compat.h"
#include "script_text.h"

using vornel::Control;

namespace vornel::replay {

// The amount entry dialog's Edit1 and its modal ending, for the core's EditForm.
class Session::EditFormAdapter : public vornel::EditFormView {
public:
    explicit EditFormAdapter(Session& s) : m_s(s) {}
    std::string text() const override { return m_s.m_edit1.text(); }
    void setText(const std::string& text) override { m_s.m_edit1.setText(text); }
    void focusEdit1() override {}
    // Only records the ending. playEditForm looks at m_editFormEnded before each token and each
    // character of a text, and showEditForm returns the result.
    void endModal(vornel::ModalResult result) override
    {
        m_s.m_editFormEnded = true;
        m_s.m_editFormResult = result;
    }

private:
    Session& m_s;
};

// The adapter only stores the reference to this session, so it can be made before the other
// members are ready. m_editFormView is declared before m_editForm, which is built on it.
Session::Session(std::ostream& out, const std::string& journalFolder)
    : ScriptRunner(out, journalFolder), m_editFormView(std::make_unique<EditFormAdapter>(*this)),
      m_editForm(*m_editFormView)
{
    // The entry outlives the form: there is none before the first startWindow or between
    // dropWindow and the next one, and changes made then are ignored.
    m_entry.onChange = [this] {
        if (m_form)
            m_form->edtExpressionChange();
    };
    startWindow();
}

void Session::closeWindowForRestart()
{
    m_form->endJournal();
}

// The controls as a new program has them; the clipboard is the system's and stays.
void Session::dropWindow()
{
    // The form goes first, so that clearing the entry below cannot call its change handler and act
    // on a window that is already gone.
    m_form.reset();
    m_entry.setText("");
    m_edit1.setText("");
    m_editForm.OpSign = vornel::Operator::None;
    m_focus = Control::edtExpression;
    m_disabled.clear();
    m_editFormEnded = false;
    m_editFormResult = vornel::ModalResult::Cancel;
}

void Session::startWindow()
{
    // The session itself plays the window's controls, dialogs, message boxes and clipboard. The
    // form keeps being served by this same object after a restart, while its own state starts
    // anew.
    vornel::Platform platform{*this, *this, *this, *this, printers(), this};
    m_form = std::make_unique<vornel::Form>(platform, vornel::kTapeViewRows);
    m_form->setJournal(&journal());
}

Session::~Session() = default;

void Session::setFocus(Control control)
{
    m_focus = control;
}

void Session::setEnabled(Control control, bool enabled)
{
    // The map holds the disabled state, the reverse of the argument, so that a control never
    // mentioned reads as false and counts as enabled.
    m_disabled[control] = !enabled;
}

void Session::closeMainWindow()
{
    windowClosed();
}

bool Session::executeFileDialog(vornel::FileDialog& dialog)
{
    // A cancel answer serves both kinds of dialog, but a file answer only its own kind. With no
    // answer taken the dialog counts as cancelled, and dialog.fileName is left as it was.
    std::optional<Answer> a = takeAnswer(
        {dialog.save ? AnswerKind::SaveFile : AnswerKind::OpenFile, AnswerKind::FileCancel});
    bool ok = false;
    if (a && a->kind != AnswerKind::FileCancel) {
        // The extension is added before the check for existence, so the answer "list" to an open
        // dialog needs "list.tap" on the disk.
        std::string path = withDefaultExtension(a->file);
        vornel::sys::FileStatus st;
        // A name that does not exist is refused by an open dialog, and the user cancels it.
        if (!dialog.mustExist || vornel::sys::statFile(path, st) == 0) {
            dialog.fileName = path;
            ok = true;
        }
    }
    out() << "dialog " << dialog.name << (ok ? " ok\n" : " cancel\n");
    return ok;
}

bool Session::executePrintDialog()
{
    // Anything but a PrintOk answer, the lack of one included, cancels the printing.
    std::optional<Answer> a = takeAnswer({AnswerKind::PrintOk, AnswerKind::PrintCancel});
    const bool ok = a && a->kind == AnswerKind::PrintOk;
    out() << "dialog dlgPrint" << (ok ? " ok\n" : " cancel\n");
    return ok;
}

vornel::ModalResult Session::showEditForm()
{
    std::optional<Answer> a = takeAnswer({AnswerKind::EditForm});
    // Cleared before playing: a flag left true by the previous dialog would make playEditForm
    // throw at the first token.
    m_editFormEnded = false;
    m_editFormResult = vornel::ModalResult::Cancel;
    if (a)
        playEditForm(*a);
    // An answer whose tokens run out before anything ends the dialog counts as cancelled.
    if (!m_editFormEnded)
        m_editFormResult = vornel::ModalResult::Cancel;
    out() << "dialog EditForm"
          << (m_editFormResult == vornel::ModalResult::Ok ? " ok\n" : " cancel\n");
    return m_editFormResult;
}

// The dialog opens with its whole text selected, so that typing replaces it.
void Session::playEditForm(const Answer& answer)
{
    m_edit1.selectAll();
    auto typeThrough = [this](char c) {
        if (c == 27) { // Escape presses the dialog's cancel button
            m_editForm.CloseButtonClick();
            return;
        }
        // The handler works on a copy that it can change or set to 0 to swallow the character;
        // what it leaves in k is typed, not c.
        char k = c;
        m_editForm.Edit1KeyPress(k);
        if (k != 0)
            m_edit1.type(k);
    };
    for (const EditFormToken& token : answer.tokens) {
        // Leftover tokens are a fault of the script, not input to be dropped. The message names
        // the line of the answer, not that of the action that opened the dialog.
        if (m_editFormEnded)
            throw ScriptError("line " + std::to_string(answer.line) + ": editform token '" +
                              token.word + "' comes after the dialog has ended");
        switch (token.key) {
        case EditFormKey::Delete:
            m_edit1.deleteForward();
            break;
        case EditFormKey::Home:
            m_edit1.home();
            break;
        case EditFormKey::End:
            m_edit1.end();
            break;
        case EditFormKey::Left:
            m_edit1.left();
            break;
        case EditFormKey::Right:
            m_edit1.right();
            break;
        case EditFormKey::SelectAll:
            m_edit1.selectAll();
            break;
        case EditFormKey::Plus:
        case EditFormKey::Minus:
        case EditFormKey::Mul:
        case EditFormKey::Div:
            m_editForm.PlusButtonClick(operatorOf(token.key));
            break;
        case EditFormKey::Exit:
            m_editForm.CloseButtonClick();
            break;
        case EditFormKey::CloseBox:
            // The close box ends the dialog here directly, without calling the form's handlers as
            // Exit does.
            m_editFormEnded = true;
            m_editFormResult = vornel::ModalResult::Cancel;
            break;
        case EditFormKey::Character:
            typeThrough(token.character);
            break;
        case EditFormKey::Text:
            // The ending is checked before each character, because a character can itself end the
            // dialog. If the second of three does, the third throws.
            for (char c : token.word) {
                if (m_editFormEnded)
                    throw ScriptError("line " + std::to_string(answer.line) + ": editform token '" +
                                      token.word + "' goes on after the dialog has ended");
                typeThrough(c);
            }
            break;
        }
    }
}

void Session::showAboutBox()
{
    out() << "dialog AboutForm cancel\n";
}

void Session::showInformation(std::string_view text)
{
    out() << "info: " << text << "\n";
}

// Only the program's own errors become an "error:" line, after which the script goes on. Other
// exceptions pass through to the caller.
void Session::runGuarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const vornel::VornelError& e) {
        out() << "error: " << e.what() << ".\n";
    }
}

void Session::typeKey(char c)
{
    if (m_focus == Control::edtExpression) {
        char k = c;
        runGuarded([&] { m_form->edtExpressionKeyPress(k); });
        // The key handler runs before the character enters the field and can change it or set it
        // to 0 to keep it out. Nothing is typed once the handler has closed the window.
        if (k != 0 && !closed())
            m_entry.type(k);
        return;
    }
    // Space presses the focused button. On a disabled one it is ignored without a "lost" line,
    // unlike other characters typed outside the entry field.
    if (vornel::isButton(m_focus) && c == ' ') {
        if (m_disabled[m_focus])
            return;
        // The button is fixed before the click, since its handler can move m_focus through
        // setFocus.
        const Control button = m_focus;
        runGuarded([&] { m_form->click(button); });
        return;
    }
    out() << "lost " << charName(c) << " on " << vornel::controlName(m_focus) << "\n";
}

void Session::clickButton(Control button)
{
    if (m_disabled[button])
        return;
    // The focus moves before the handler runs, so a handler that sets the focus itself has the
    // last word. A disabled button takes neither focus nor click.
    setFocus(button);
    runGuarded([&] { m_form->click(button); });
}

void Session::chooseMenu(vornel::MenuItem item)
{
    runGuarded([&] { m_form->menu(item); });
}

void Session::clickRadio(Control group, int item)
{
    setFocus(group);
    // The precision handler takes a mode, so the item number is converted first; the two print
    // groups pass theirs as it is.
    if (group == Control::PrecisionGroup)
        runGuarded([&] { m_form->clickPrecision(vornel::precisionModeOfItem(item)); });
    else if (group == Control::PrintSelectGroup)
        m_form->clickPrintSelect(item);
    else
        m_form->clickPrintColumns(item);
}

void Session::clickTapeLine(long line)
{
    setFocus(Control::ResultListBox);
    runGuarded([&] { m_form->selectTapeLine(line); });
}

void Session::placeCaret(std::size_t position, std::size_t length)
{
    setFocus(Control::edtExpression);
    m_entry.setSelection(position, length);
}

bool Session::keypadEnabled() const
{
    // btn1 stands for the whole keypad. A button missing from the map was never disabled, and find
    // leaves the map unchanged, as this const method must.
    auto it = m_disabled.find(Control::btn1);
    return it == m_disabled.end() || !it->second;
}

// Ctrl+V and Ctrl+C go to the control that has the focus.
void Session::pasteKey()
{
    const Control c = m_focus;
    runGuarded([&] { m_form->pasteInto(c); });
}

void Session::copyKey()
{
    const Control c = m_focus;
    runGuarded([&] { m_form->copyFrom(c); });
}

// Everything is copied, so the result stays valid when the form later changes or is replaced by a
// restart.
ShownState Session::shownState() const
{
    ShownState s;
    const vornel::Tape& tape = m_form->tape();
    s.lines.reserve(tape.count());
    for (std::size_t i = 0; i < tape.count(); ++i)
        s.lines.emplace_back(tape.line(static_cast<long>(i)));
    s.selected = tape.selected();
    s.top = tape.top();
    s.entry = m_entry.text();
    s.caret = m_entry.caret();
    s.selection = m_entry.selectionLength();
    s.focus = vornel::controlName(m_focus);
    s.calculator = m_form->calculator();
    s.keypad = keypadEnabled() ? "enabled" : "disabled";
    // Converted back from the mode, so that the block shows the same kind of item number that
    // clickRadio takes.
    s.groups[0] = vornel::precisionItemOf(m_form->precisionMode());
    s.groups[1] = m_form->printSelect();
    s.groups[2] = m_form->printColumns();
    // The amount dialog's text and operator are read whether or not the dialog is open: m_edit1
    // and m_editForm live as long as the session, and dropWindow resets them.
    s.editformText = m_edit1.text();
    s.opSign = vornel::operatorMark(m_editForm.OpSign);
    return s;
}

} // namespace vornel::replay
