// The program's windows as start-up makes them.
#include "app/programwindows.h"

#include <QApplication>

#include "app/aboutform.h"
#include "app/editformdialog.h"
#include "app/mainwindow.h"

namespace vornel::app {

ProgramWindows::ProgramWindows(const std::optional<std::string>& startFile)
{
    QApplication::setApplicationName(QStringLiteral("Vornel"));
    QApplication::setWindowIcon(programIcon());
    m_frmCalculator = std::make_unique<MainWindow>();
    m_editForm = std::make_unique<EditFormDialog>(m_frmCalculator.get());
    m_aboutForm = std::make_unique<AboutForm>(m_frmCalculator.get());
    m_frmCalculator->setDialogs(m_editForm.get(), m_aboutForm.get());
    m_frmCalculator->show();
    if (startFile)
        m_frmCalculator->loadTapeFile(*startFile);
}

ProgramWindows::~ProgramWindows() = default;

} // namespace vornel::app
