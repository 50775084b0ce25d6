// The baselines of the start-up benchmark: a Qt Widgets program that shows one window of the
// main window's size, empty, or (with the argument "label") with one text label, the least any
// window with text pays, since its first text fills Qt's font database. Reports once painted.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

#include "shown_report.h"

int main(int argc, char* argv[])
{
    const bool label = argc > 1 && std::strcmp(argv[1], "label") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.resize(622, 400);
    if (label) {
        auto* text = new QLabel(QStringLiteral("Vornel"), &window);
        text->move(10, 10);
    }
    new vornel::bench::ShownReporter(&window);
    window.show();
    return app.exec();
}
