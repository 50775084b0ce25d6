// Start-up of the program as main.cpp does it, ending once the main window has been shown:
// prints "shown" for the start-up benchmark's driver.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/aboutform.h"
#include "app/editformdialog.h"
#include "app/mainwindow.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vornel"));
    vornel::app::MainWindow frmCalculator;
    vornel::app::EditFormDialog editForm(&frmCalculator);
    vornel::app::AboutForm aboutForm(&frmCalculator);
    frmCalculator.setDialogs(&editForm, &aboutForm);
    frmCalculator.show();
    QTimer::singleShot(0, &app, [] {
        std::puts("shown");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
