// vornel-replay's session on the core alone: the platform of the core played from a script. It
// implements the core's interfaces with a simulated entry field, focus and enabled states and
// the queued answers for the dialogs, delivers each action of the script to the same handlers
// that the window calls, and shows the state as the simulated controls hold it.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "core/editform.h"
#include "core/form.h"
#include "core/line_edit.h"
#include "core/platform.h"
#include "script_runner.h"

namespace vornel::replay {

class Session : public ScriptRunner,
                public vornel::EntryField,
                public vornel::WindowControls,
                public vornel::Dialogs,
                public vornel::MessageBoxes,
                public vornel::Clipboard {
public:
    // The journal in `journalFolder`, or in a private temporary folder when none is named.
    explicit Session(std::ostream& out, const std::string& journalFolder = {});
    ~Session() override;

    const vornel::Form& form() const { return *m_form; }
    // The journal that the window's commands go to from now on; none keeps nothing.
    void setJournal(vornel::Journal* journal) { m_form->setJournal(journal); }
    // The window closes: its whole state goes to its journal.
    void endJournal() { m_form->endJournal(); }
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

    // vornel::Clipboard: what another program put there (`clipboard`) or the last copy.
    std::string clipboardText() const override { return m_clipboard; }
    void setClipboardText(const std::string& text) override { m_clipboard = text; }

protected:
    void typeKey(char c) override;
    void clickButton(vornel::Control button) override;
    void chooseMenu(vornel::MenuItem item) override;
    void clickRadio(vornel::Control group, int item) override;
    std::size_t tapeLineCount() const override { return m_form->tape().count(); }
    void clickTapeLine(long line) override;
    std::size_t entryLength() const override { return m_entry.text().size(); }
    void placeCaret(std::size_t position, std::size_t length) override;
    void closeBox() override { closeMainWindow(); }
    ShownState shownState() const override;
    void putOnClipboard(const std::string& text) override { m_clipboard = text; }
    std::string shownClipboard() const override { return m_clipboard; }
    void pasteKey() override;
    void copyKey() override;
    void closeWindowForRestart() override;
    void dropWindow() override;
    void startWindow() override;

private:
    class EditFormAdapter;
    friend class EditFormAdapter;

    void runGuarded(const std::function<void()>& action);
    void playEditForm(const Answer& answer);

    LineEdit m_entry{vornel::kTypedCharacterLimit};
    LineEdit m_edit1{vornel::kTypedCharacterLimit};
    vornel::Control m_focus = vornel::Control::edtExpression;
    std::map<vornel::Control, bool> m_disabled;
    std::string m_clipboard;
    bool m_editFormEnded = false;
    vornel::ModalResult m_editFormResult = vornel::ModalResult::Cancel;

    std::unique_ptr<EditFormAdapter> m_editFormView;
    vornel::EditForm m_editForm;
    std::unique_ptr<vornel::Form> m_form;
};

} // namespace vornel::replay
