// Start-up of the program as main.cpp does it, ending once the main window has been shown:
// prints "shown" for the start-up benchmark's driver.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/programwindows.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const vornel::app::ProgramWindows windows;
    QTimer::singleShot(0, &app, [] {
        std::puts("shown");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
