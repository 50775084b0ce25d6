// vornel-replay --window: the script played on the program's real windows. Every action is the
// user's input delivered through Qt (key events to the widget with the focus, clicks at the
// centres of buttons and radio items, the tape view scrolled by its scroll bar and clicked, the
// menu's actions triggered as a choice from the menu, the close box); the modal dialogs are
// answered while their own event loop runs; and the state block is read back from the widgets.
// Only the calculator state that no widget shows comes from the core.
#pragma once

#include <memory>

#include "modal_answerer.h"
#include "script_runner.h"

namespace vornel::app {
class AboutForm;
class EditFormDialog;
class MainWindow;
} // namespace vornel::app

namespace vornel::replay {

class WindowSession : public ScriptRunner {
public:
    // Needs a QApplication; shows the main window.
    explicit WindowSession(std::ostream& out, const std::string& journalFolder = {});
    ~WindowSession() override;

protected:
    void typeKey(char c) override;
    void clickButton(vornel::Control button) override;
    void chooseMenu(vornel::MenuItem item) override;
    void clickRadio(vornel::Control group, int item) override;
    std::size_t tapeLineCount() const override;
    void clickTapeLine(long line) override;
    std::size_t entryLength() const override;
    void placeCaret(std::size_t position, std::size_t length) override;
    void closeBox() override;
    ShownState shownState() const override;
    void putOnClipboard(const std::string& text) override;
    std::string shownClipboard() const override;
    void pasteKey() override;
    void copyKey() override;
    void settle() override;
    void closeWindowForRestart() override;
    void dropWindow() override;
    void startWindow() override;

private:
    friend class ModalAnswerer;

    std::string focusName() const;

    std::unique_ptr<vornel::app::MainWindow> m_window;
    vornel::app::EditFormDialog* m_editForm = nullptr;
    vornel::app::AboutForm* m_aboutForm = nullptr;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

} // namespace vornel::replay
