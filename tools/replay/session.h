// vornel-replay's session: the platform of the core played from a script. It implements the
// core's interfaces with a simulated entry field, focus and enabled states, queued answers for
// the dialogs and files standing for the printer devices, runs each action of the script through
// the same handlers that the window calls, and prints what a user would see.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/editform.h"
#include "core/form.h"
#include "core/platform.h"
#include "line_edit.h"

namespace replay {

// A fault of the script itself: the tool stops with exit status 2.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Session : public vornel::EntryField,
                public vornel::WindowControls,
                public vornel::Dialogs,
                public vornel::MessageBoxes,
                public vornel::Printers,
                public vornel::Clipboard {
public:
    explicit Session(std::ostream& out);
    ~Session() override;

    // Runs one line of the script (already trimmed, not empty, no comment). Throws ScriptError.
    void run(const std::string& line, int lineNumber);
    // The script has ended: queued answers left over are an error.
    void finish();
    bool closed() const { return m_closed; }
    const vornel::Form& form() const { return *m_form; }
    bool keypadEnabled() const;
    std::size_t entryCaret() const { return m_entry.caret(); }
    std::size_t entrySelection() const { return m_entry.selectionLength(); }
    std::string entryText() const { return m_entry.text(); }

    // vornel::EntryField
    std::string text() const override { return m_entry.text(); }
    void setText(const std::string& text) override { m_entry.setText(text); }
    void setCaret(int position) override
    {
        m_entry.setSelection(static_cast<std::size_t>(position), 0);
    }
    int caret() const override { return static_cast<int>(m_entry.caret()); }
    int selectionLength() const override { return static_cast<int>(m_entry.selectionLength()); }
    void setSelection(int position, int length) override
    {
        m_entry.setSelection(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
    }
    bool typeCharacter(char c) override { return m_entry.type(c); }

    // vornel::WindowControls
    void setFocus(vornel::Control control) override;
    void setEnabled(vornel::Control control, bool enabled) override;
    void closeMainWindow() override;

    // vornel::Dialogs
    bool executeFileDialog(vornel::FileDialog& dialog) override;
    bool executePrintDialog() override;
    vornel::EditForm& editForm() override { return m_editForm; }
    vornel::ModalResult showEditForm() override;
    void showAboutBox() override;

    // vornel::MessageBoxes
    void showInformation(std::string_view text) override;

    // vornel::Printers
    std::unique_ptr<vornel::PrintOutput> startSystemPrinterDocument() override;
    std::unique_ptr<vornel::PrintOutput> openPort(int port) override;

    // vornel::Clipboard: what another program put there (`clipboard`) or the last copy.
    std::string clipboardText() const override { return m_clipboard; }
    void setClipboardText(const std::string& text) override { m_clipboard = text; }

private:
    class EditFormAdapter;
    friend class EditFormAdapter;

    struct Answer {
        std::string kind; // savefile, openfile, filecancel, printok, printcancel, editform
        std::vector<std::string> args;
        int line;
    };

    void typeKey(char c, const std::string& name);
    void runGuarded(const std::function<void()>& action);
    void dump();
    std::string focusName() const;
    std::deque<Answer>::iterator takeAnswer(std::initializer_list<const char*> kinds);
    void playEditForm(const Answer& answer);

    std::ostream& m_out;
    LineEdit m_entry{vornel::kTypedCharacterLimit};
    LineEdit m_edit1{vornel::kTypedCharacterLimit};
    std::string m_focus{vornel::controlName(vornel::Control::edtExpression)};
    std::map<vornel::Control, bool> m_disabled;
    std::deque<Answer> m_answers;
    std::map<int, std::string> m_ports;
    std::string m_printerPath;
    std::string m_clipboard;
    bool m_closed = false;
    int m_lineNumber = 0;
    bool m_editFormEnded = false;
    vornel::ModalResult m_editFormResult = vornel::ModalResult::Cancel;

    std::unique_ptr<EditFormAdapter> m_editFormView;
    vornel::EditForm m_editForm;
    std::unique_ptr<vornel::Form> m_form;
};

} // namespace replay
