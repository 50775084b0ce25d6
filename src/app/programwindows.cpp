// The program's windows as start-up makes them.
#include "app/programwindows.h"

#include <QApplication>

#include "app/mainwindow.h"

namespace vornel::app {

ProgramWindows::ProgramWindows()
{
    QApplication::setApplicationName(QStringLiteral("Vornel"));
    m_frmCalculator = std::make_unique<MainWindow>();
    m_frmCalculator->show();
}

ProgramWindows::~ProgramWindows() = default;

} // namespace vornel::app
