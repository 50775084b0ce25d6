// A platform for tests and benchmarks of the core, owning the Form it drives: an entry field
// (the replay tool's model of an edit field) that runs the Form's change handler as the
// window's does, the focus and the enabled buttons recorded, dialogs answered from queues (the
// amount entry dialog's showings written as the user's actions), and the information box and
// printers as the test sets them. Nothing is shown.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "calculator_hook.h"
#include "core/editform.h"
#include "core/form.h"
#include "core/line_edit.h"
#include "core/platform.h"
#include "tape_lines.h"

namespace vornel::testing {

// Edit1 as an edit field: the text is all selected when the dialog opens, so that the first
// typed character replaces it; at most kTypedCharacterLimit (18) characters can be typed.
class FakeEditFormView : public EditFormView {
public:
    std::string text() const override { return field.text(); }
    void setText(const std::string& text) override { field.setText(text); }
    void focusEdit1() override { ++focusCalls; }
    void endModal(ModalResult r) override
    {
        ended = true;
        result = r;
    }

    void open()
    {
        ended = false;
        result = ModalResult::Cancel;
        field.selectAll();
    }

    // The field itself, as the user types into it and moves its caret.
    vornel::LineEdit field{vornel::kTypedCharacterLimit};
    bool ended = false;
    ModalResult result = ModalResult::Cancel;
    int focusCalls = 0;
};

// What the user does in one showing of the dialog.
using EditFormShowing = std::function<void(EditForm&, FakeEditFormView&)>;

// Types each character through the dialog's key filter until the dialog ends.
inline EditFormShowing typing(std::string keys)
{
    return [keys](EditForm& form, FakeEditFormView& view) {
        for (char c : keys) {
            if (view.ended)
                throw std::logic_error("keys typed after the dialog ended");
            char k = c;
            form.Edit1KeyPress(k);
            if (k != 0)
                view.field.type(k);
        }
    };
}

inline EditFormShowing clicking(char caption)
{
    return [caption](EditForm& form, FakeEditFormView&) { form.PlusButtonClick(caption); };
}

class FakePlatform : public EntryField,
                     public WindowControls,
                     public Dialogs,
                     public MessageBoxes,
                     public Printers {
public:
    FakePlatform() : m_editForm(editFormView)
    {
        entry.onChange = [this] {
            if (form)
                form->edtExpressionChange();
        };
        form = std::make_unique<Form>(platform(), kTapeViewRows);
    }

    Platform platform() { return Platform{*this, *this, *this, *this, *this}; }

    // EntryField: the change handler runs after every change, as in the window.
    std::string text() const override { return entry.text(); }
    void setText(const std::string& t) override { entry.setText(t); }
    void setCaret(int position) override
    {
        entry.setSelection(static_cast<std::size_t>(position), 0);
    }

    // Types a character into the entry field through the key filter; the field inserts what the
    // filter lets through at its caret, as the window's field does.
    void type(char c)
    {
        char k = c;
        form->edtExpressionKeyPress(k);
        if (k != 0)
            entry.type(k);
    }
    void typeAll(const std::string& keys)
    {
        for (char c : keys)
            type(c);
    }

    // WindowControls
    void setFocus(Control c) override
    {
        focus = c;
        ++focusCalls;
    }
    void setEnabled(Control c, bool e) override { enabled[c] = e; }
    void closeMainWindow() override { closed = true; }
    bool keypadEnabled() const
    {
        for (Control c : kKeypad) {
            auto it = enabled.find(c);
            if (it != enabled.end() && !it->second)
                return false;
        }
        return true;
    }

    // Dialogs
    // Records the name each file dialog offers; the answer kAcceptOffered takes that name.
    bool executeFileDialog(FileDialog& d) override
    {
        fileNamesOffered.push_back(d.fileName);
        if (fileAnswers.empty())
            return false;
        std::string answer = fileAnswers.front();
        fileAnswers.pop_front();
        if (answer.empty())
            return false;
        if (answer != kAcceptOffered)
            d.fileName = answer;
        return true;
    }
    static constexpr const char* kAcceptOffered = "\x01offered";
    bool executePrintDialog() override
    {
        ++printDialogShown;
        if (printAnswers.empty())
            return false;
        bool ok = printAnswers.front();
        printAnswers.pop_front();
        return ok;
    }
    EditForm& editForm() override { return m_editForm; }
    // A showing with no actions queued, or whose actions leave it open, is cancelled.
    ModalResult showEditForm() override
    {
        ++editFormShown;
        shownText = editFormView.text();
        shownOpSign = m_editForm.OpSign;
        editFormView.open();
        if (!showings.empty()) {
            EditFormShowing s = std::move(showings.front());
            showings.pop_front();
            s(m_editForm, editFormView);
        }
        return editFormView.ended ? editFormView.result : ModalResult::Cancel;
    }
    void showAboutBox() override { ++aboutShown; }

    // MessageBoxes
    void showInformation(std::string_view t) override { information.emplace_back(t); }

    // Printers: a test that prints sets these.
    std::function<std::unique_ptr<PrintOutput>()> systemPrinter;
    std::function<std::unique_ptr<PrintOutput>(int)> port;
    std::unique_ptr<PrintOutput> startSystemPrinterDocument() override
    {
        if (!systemPrinter)
            throw std::logic_error("the test set no system printer");
        return systemPrinter();
    }
    std::unique_ptr<PrintOutput> openPort(int p) override
    {
        if (!port)
            throw std::logic_error("the test set no port");
        return port(p);
    }

    std::vector<std::string> lines() const { return linesOf(form->tape()); }

    // The entry field edtExpression, with its limit of 18 typed characters.
    vornel::LineEdit entry{vornel::kTypedCharacterLimit};
    Control focus = Control::edtExpression;
    int focusCalls = 0;
    std::map<Control, bool> enabled;
    bool closed = false;

    std::deque<std::string> fileAnswers; // "" cancels
    std::vector<std::string> fileNamesOffered;
    std::deque<bool> printAnswers; // none left: cancelled
    int printDialogShown = 0;
    int aboutShown = 0;
    std::vector<std::string> information;

    FakeEditFormView editFormView;
    std::deque<EditFormShowing> showings;
    int editFormShown = 0;
    // The dialog's text and OpSign as the caller set them before the last showing.
    std::string shownText;
    Operator shownOpSign = Operator::None;

private:
    EditForm m_editForm;

public:
    // Made last, so that it goes first: its platform is all of the above.
    std::unique_ptr<Form> form;
};

} // namespace vornel::testing
