// The baselines of the start-up benchmark: a Qt Widgets program that shows one window of the
// main window's size, empty, or (with the argument "label") with one text label, the least any
// window with text pays, since its first text fills Qt's font database. With "fonts" the window
// shows six such labels, one in each face and size of the program window's first paint (the
// menus' regular 13 pixels, bold 11, 13, 16 and 24, and the entry field's fixed 29), the least a
// window with those fonts pays. Reports once painted.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

#include "shown_report.h"

namespace {

QFont face(const char* family, QFont::StyleHint hint, int pixelHeight, bool bold)
{
    QFont font;
    font.setFamilies({QString::fromLatin1(family)});
    font.setStyleHint(hint);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool label = argc > 1 && std::strcmp(argv[1], "label") == 0;
    const bool fonts = argc > 1 && std::strcmp(argv[1], "fonts") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.resize(622, 400);
    if (label) {
        auto* text = new QLabel(QStringLiteral("Vornel"), &window);
        text->move(10, 10);
    }
    if (fonts) {
        const QFont faces[] = {
            face("Liberation Sans", QFont::SansSerif, 13, false),
            face("Liberation Sans", QFont::SansSerif, 11, true),
            face("Liberation Sans", QFont::SansSerif, 13, true),
            face("Liberation Sans", QFont::SansSerif, 16, true),
            face("Liberation Sans", QFont::SansSerif, 24, true),
            face("Liberation Mono", QFont::Monospace, 29, false),
        };
        QApplication::setFont(faces[0]);
        int y = 10;
        for (const QFont& font : faces) {
            auto* text = new QLabel(QStringLiteral("Vornel"), &window);
            text->setFont(font);
            text->move(10, y);
            y += 40;
        }
    }
    new vornel::bench::ShownReporter(&window);
    window.show();
    return app.exec();
}
