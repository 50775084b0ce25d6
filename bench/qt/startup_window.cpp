// Start-up of the program as main.cpp does it, ending once the main window has been painted for
// the first time: reports for the start-up benchmark's driver.
#include <QApplication>

#include "app/mainwindow.h"
#include "app/programwindows.h"
#include "shown_report.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const vornel::app::ProgramWindows windows;
    new vornel::bench::ShownReporter(&windows.mainWindow());
    return app.exec();
}
