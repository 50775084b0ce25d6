// Start-up of the program as main.cpp does it, ending once the main window has been painted for
// the first time: reports for the start-up benchmark's driver. With the argument "texts" the
// window is drawn with its texts only, no bevel, frame, indicator or scroll bar: the least this
// window's captions cost, a floor for any style. With "journal" the window keeps its journal, as
// the program does unless told not to: it opens after the first paint.
#include <QApplication>
#include <QProxyStyle>
#include <cstring>

#include "app/mainwindow.h"
#include "app/programstyle.h"
#include "app/programwindows.h"
#include "shown_report.h"

namespace {

class TextsOnlyStyle : public QProxyStyle {
public:
    TextsOnlyStyle() : QProxyStyle(new vornel::app::ProgramStyle) {}

    void drawPrimitive(PrimitiveElement, const QStyleOption*, QPainter*,
                       const QWidget*) const override
    {
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element != CE_ShapedFrame)
            QProxyStyle::drawControl(element, option, painter, widget);
    }
    // A group box's caption is drawn; its frame is a primitive, left out above.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        if (control == CC_GroupBox)
            QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    const bool textsOnly = argc > 1 && std::strcmp(argv[1], "texts") == 0;
    const bool journal = argc > 1 && std::strcmp(argv[1], "journal") == 0;
    QApplication app(argc, argv);
    const vornel::app::ProgramWindows windows(
        std::nullopt, textsOnly ? new TextsOnlyStyle : nullptr, vornel::app::JournalStart{journal});
    new vornel::bench::ShownReporter(&windows.mainWindow());
    return app.exec();
}
