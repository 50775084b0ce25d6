// A platform for tests of the core: an entry field, the focus and the enabled buttons, and an
// amount entry dialog whose showings the test writes as the user's actions. Nothing is shown.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/editform.h"
#include "core/form.h"
#include "core/platform.h"

namespace vornel::testing {

// Edit1 as an edit field: the text is all selected when the dialog opens, so that the first
// typed character replaces it; at most 18 characters can be typed.
class FakeEditFormView : public EditFormView {
public:
    std::string text() const override { return m_text; }
    void setText(const std::string& text) override { m_text = text; }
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
        m_allSelected = true;
    }
    // A character that the key filter let through.
    void insert(char c)
    {
        if (m_allSelected)
            m_text.clear();
        m_allSelected = false;
        if (m_text.size() < 18)
            m_text += c;
    }

    bool ended = false;
    ModalResult result = ModalResult::Cancel;
    int focusCalls = 0;

private:
    std::string m_text;
    bool m_allSelected = false;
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
                view.insert(k);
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
    FakePlatform() : m_editForm(editFormView) {}

    Platform platform() { return Platform{*this, *this, *this, *this, *this}; }

    // EntryField; the Form's change handler is not run here.
    std::string text() const override { return entryText; }
    void setText(const std::string& t) override { entryText = t; }
    void setCaret(int) override {}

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

    // Dialogs. A showing with no actions queued, or whose actions leave it open, is cancelled.
    bool executeFileDialog(FileDialog&) override { return false; }
    bool executePrintDialog() override { return false; }
    EditForm& editForm() override { return m_editForm; }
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
    void showAboutBox() override {}

    void showInformation(std::string_view) override {}
    std::unique_ptr<PrintOutput> startSystemPrinterDocument() override { return nullptr; }
    std::unique_ptr<PrintOutput> openPort(int) override { return nullptr; }

    std::string entryText;
    Control focus = Control::edtExpression;
    int focusCalls = 0;
    std::map<Control, bool> enabled;
    bool closed = false;

    FakeEditFormView editFormView;
    std::deque<EditFormShowing> showings;
    int editFormShown = 0;
    // The dialog's text and OpSign as the caller set them before the last showing.
    std::string shownText;
    char shownOpSign = 0;

private:
    EditForm m_editForm;
};

} // namespace vornel::testing
