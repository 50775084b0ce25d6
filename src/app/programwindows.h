// The program's windows as start-up makes them: the application title set, the main window
// created (its creation runs FormCreate), the amount entry dialog and the About box created hidden
// and handed to it, and the main window shown. The program and the start-up benchmark both start
// this way.
#pragma once

#include <memory>

namespace vornel::app {

class AboutForm;
class EditFormDialog;
class MainWindow;

class ProgramWindows {
public:
    // The QApplication must exist; its event loop takes over from here.
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    MainWindow* mainWindow() const { return m_frmCalculator.get(); }

private:
    // The dialogs are the main window's children and go before it.
    std::unique_ptr<MainWindow> m_frmCalculator;
    std::unique_ptr<EditFormDialog> m_editForm;
    std::unique_ptr<AboutForm> m_aboutForm;
};

} // namespace vornel::app
