// The program's windows as start-up makes them: the application title, font and style set, the
// main window created (its creation runs FormCreate) and shown, and the tape file of the command
// line loaded. The amount entry dialog and the About box are the main window's, made when first
// needed and kept, hidden, until the program ends, so that start-up pays only for what the first
// paint shows. The program and the start-up benchmark both start this way.
#pragma once

#include <memory>
#include <optional>
#include <string>

class QStyle;

namespace vornel::journal {
class Session;
}

namespace vornel::app {

class MainWindow;

// Whether the session keeps a journal, and whether it starts with the last tape reopened.
struct JournalStart {
    bool keep = false;
    bool reopen = false;
};

// The journal as the command line and the setting "journal/enabled" (QSettings, the
// application's own) ask for it: the setting false turns it off for good, `noJournal` for one
// session; a file named wins over `reopen`.
JournalStart journalStart(bool noJournal, bool reopen, bool fileNamed);

class ProgramWindows {
public:
    // The QApplication must exist; its event loop takes over from here. A `startFile` is
    // loaded as Load loads a file, once the window is shown; an error goes to the error box.
    // The windows are drawn in `style` (taken over) when given, else in the program's own.
    // The journal, when kept, opens in the user's state folder after the window's first paint,
    // and then the last tape is reopened when asked.
    explicit ProgramWindows(const std::optional<std::string>& startFile = std::nullopt,
                            QStyle* style = nullptr, JournalStart journal = {});
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    MainWindow& mainWindow() const { return *m_frmCalculator; }

private:
    // Closed after the window, which hands it its whole state as it closes.
    std::unique_ptr<vornel::journal::Session> m_journal;
    std::unique_ptr<MainWindow> m_frmCalculator;
};

} // namespace vornel::app
