// A platform for driving a Form in unit tests: an entry field that follows the program's
// changes, focus and enabled states recorded, dialogs answered from queues.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/editform.h"
#include "core/form.h"

namespace vornel::test {

// Implements the five interfaces a Form runs on and owns that Form, so one object both drives it
// and records what it does. A typed character passes the form's key filter, then setText, which
// stores the text and calls the form's change handler. Dialog answers must be queued before the
// command that asks for them, since an empty queue cancels. A test that prints must first set
// systemPrinter or port, because calling an empty std::function throws.
class TestPlatform : public EntryField,
                     public WindowControls,
                     public Dialogs,
                     public MessageBoxes,
                     public Printers {
public:
    // The amount entry dialog's field.
    class Edit1 : public EditFormView {
    public:
        std::string value;
        ModalResult result = ModalResult::Cancel;
        bool ended = false;
        std::string text() const override { return value; }
        void setText(const std::string& t) override { value = t; }
        void focusEdit1() override {}
        void endModal(ModalResult r) override
        {
            result = r;
            ended = true;
        }
    };

    // The form is made in the body, once every other member exists. While its constructor runs,
    // form is still null, which is why setText tests it.
    TestPlatform() : m_editForm(edit1) { form = std::make_unique<Form>(platform(), 19); }

    Platform platform() { return Platform{*this, *this, *this, *this, *this}; }

    // EntryField: the change handler runs after every change, as in the window.
    std::string text() const override { return entryText; }
    void setText(const std::string& t) override
    {
        // Equal text is no change: the caret stays and the handler does not run, so a handler that
        // writes the same text back cannot recurse.
        if (t == entryText)
            return;
        entryText = t;
        // Reset before the handler runs, so that a caret the handler sets is kept.
        caret = 0;
        if (form)
            form->edtExpressionChange();
    }
    void setCaret(int position) override { caret = position; }

    // Types a character into the entry field through the key filter.
    void type(char c)
    {
        // The filter works on a copy that it may alter; a 0 left there drops the key.
        char k = c;
        form->edtExpressionKeyPress(k);
        if (k == '\b') {
            if (!entryText.empty())
                setText(entryText.substr(0, entryText.size() - 1));
        } else if (k != 0 && entryText.size() < 18) {
            // Typing appends at the end wherever the caret is. With 18 characters held a further
            // key is dropped, though setText itself has no limit.
            setText(entryText + k);
        }
    }
    void typeAll(const std::string& keys)
    {
        for (char c : keys)
            type(c);
    }

    // WindowControls
    void setFocus(Control c) override { focus = c; }
    void setEnabled(Control c, bool enabled) override { enabledState[c] = enabled; }
    void closeMainWindow() override { closed = true; }

    // Dialogs
    bool executeFileDialog(FileDialog& d) override
    {
        // Both ways of cancelling leave d.fileName alone, but "" uses up an entry: with "" and
        // "a.tap" queued, the first dialog cancels and the second gives "a.tap".
        if (fileAnswers.empty())
            return false;
        std::string answer = fileAnswers.front();
        fileAnswers.pop_front();
        if (answer.empty())
            return false;
        d.fileName = answer;
        return true;
    }
    bool executePrintDialog() override
    {
        if (printAnswers.empty())
            return false;
        bool ok = printAnswers.front();
        printAnswers.pop_front();
        return ok;
    }
    EditForm& editForm() override { return m_editForm; }
    ModalResult showEditForm() override
    {
        ++editFormShown;
        if (!editFormAnswer)
            return ModalResult::Cancel;
        return editFormAnswer(m_editForm);
    }
    void showAboutBox() override { ++aboutShown; }

    // MessageBoxes
    void showInformation(std::string_view t) override { information.emplace_back(t); }

    // Printers: tests that print set these.
    std::function<std::unique_ptr<PrintOutput>()> systemPrinter;
    std::function<std::unique_ptr<PrintOutput>(int)> port;
    std::unique_ptr<PrintOutput> startSystemPrinterDocument() override { return systemPrinter(); }
    std::unique_ptr<PrintOutput> openPort(int p) override { return port(p); }

    bool keypadEnabled() const
    {
        // A control the form never set has no entry and counts as enabled; btn1 stands for the
        // whole keypad.
        auto it = enabledState.find(Control::btn1);
        return it == enabledState.end() || it->second;
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < form->tape().count(); ++i)
            out.emplace_back(form->tape().line(static_cast<long>(i)));
        return out;
    }

    std::string entryText;
    int caret = 0;
    Control focus = Control::edtExpression;
    std::map<Control, bool> enabledState;
    bool closed = false;
    std::deque<std::string> fileAnswers; // "" cancels
    std::deque<bool> printAnswers;
    std::function<ModalResult(EditForm&)> editFormAnswer;
    int editFormShown = 0;
    int aboutShown = 0;
    std::vector<std::string> information;

    Edit1 edit1;

private:
    EditForm m_editForm;

public:
    // Declared last so that it is destroyed first, while the members it may still call exist.
    std::unique_ptr<Form> form;
};

} // namespace vornel::test
