// The program's windows as start-up makes them.
#include "app/programwindows.h"

#include <QApplication>
#include <QSettings>
#include <QStyleFactory>

#include "app/fonts.h"
#include "app/mainwindow.h"
#include "app/programstyle.h"
#include "core/journal/session.h"
#include "core/sys/journal_files.h"

namespace vornel::app {

JournalStart journalStart(bool noJournal, bool reopen, bool fileNamed)
{
    const QSettings settings(QStringLiteral("Vornel"), QStringLiteral("Vornel"));
    JournalStart journal;
    journal.keep = !noJournal && settings.value(QStringLiteral("journal/enabled"), true).toBool();
    journal.reopen = journal.keep && reopen && !fileNamed;
    return journal;
}

ProgramWindows::ProgramWindows(const std::optional<std::string>& startFile, QStyle* style,
                               JournalStart journal)
{
    QApplication::setApplicationName(QStringLiteral("Vornel"));
    // The style chosen with -style or QT_STYLE_OVERRIDE, or else the platform's, under the
    // program's own.
    if (!style)
        style = new ProgramStyle(QStyleFactory::create(QApplication::style()->name()));
    QApplication::setStyle(style);
    // What names no face of its own (the menus, the file and message boxes) takes the interface
    // face: off Windows the menu bar's face rather than the desktop's, as the entry field lays
    // its first text out in this font before it takes its own, and a face of its own here would
    // be loaded for that alone. It is set after the style, which gives the menus, message boxes
    // and item views the platform theme's faces again (under Wine a missing Tahoma); setting the
    // application's font takes those away.
    QApplication::setFont(interfaceFont());
    m_frmCalculator = std::make_unique<MainWindow>();
    if (journal.keep)
        m_frmCalculator->afterFirstPaint = [this, journal] {
            m_journal = std::make_unique<vornel::journal::Session>(sys::defaultJournalFolder());
            m_frmCalculator->setJournal(m_journal.get());
            if (journal.reopen)
                m_frmCalculator->menuAction(vornel::MenuItem::ReopenLast1)->trigger();
        };
    m_frmCalculator->show();
    if (startFile)
        m_frmCalculator->loadTapeFile(*startFile);
}

ProgramWindows::~ProgramWindows()
{
    m_frmCalculator.reset();
    m_journal.reset();
}

} // namespace vornel::app
