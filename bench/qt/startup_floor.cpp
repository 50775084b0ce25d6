// The floor of the start-up benchmark: the program's window made of plain Qt widgets in Qt's own
// style, with the window's captions, places, sizes and fonts (the window's own tables) and its
// menu bar with the same menus: push buttons, a line edit with the focus, radio buttons in group
// boxes with the start items checked, and an empty list widget where the tape stands. Nothing
// else the program does (its core, its tape, its handlers, its style) is made. In Qt's own style
// the group boxes' frame is read from a PNG by asking every image format plugin, which the
// program's style avoids: the floor pays for loading those plugins and the program does not.
// Reports once painted.
#include <QApplication>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "app/mainwindow.h"
#include "app/mainwindowlayout.h"
#include "shown_report.h"

namespace {

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QWidget* plainWidget(const vornel::app::Placement& p, QWidget* parent)
{
    const vornel::Control c = p.control;
    if (c == vornel::Control::edtExpression)
        return new QLineEdit(parent);
    if (c == vornel::Control::ResultListBox)
        return new QListWidget(parent);
    const std::span<const std::string_view> items = vornel::radioItems(c);
    if (items.empty())
        return new QPushButton(text(vornel::controlCaption(c)), parent);
    auto* box = new QGroupBox(text(vornel::controlCaption(c)), parent);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(text(items[i]), box);
        radio->setChecked(static_cast<int>(i) == vornel::radioStartItem(c));
        radio->setGeometry(vornel::app::radioItemGeometry(p.geometry.size(), static_cast<int>(i),
                                                          static_cast<int>(items.size())));
    }
    return box;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace vornel::app;
    QApplication app(argc, argv);
    QApplication::setFont(interfaceFont());
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vornel"));
    auto* client = new QWidget(&window);
    client->setFixedSize(MainWindow::kClientWidth, MainWindow::kClientHeight);
    window.setCentralWidget(client);
    window.setFont(fontOf(ControlFont::Window));
    QLineEdit* entry = nullptr;
    for (const Placement& p : kLayout) {
        QWidget* w = plainWidget(p, client);
        w->setGeometry(p.geometry);
        w->setFont(fontOf(p.font));
        if (p.control == vornel::Control::edtExpression)
            entry = static_cast<QLineEdit*>(w);
    }
    QMenuBar* bar = window.menuBar();
    bar->setFont(menuFont());
    for (const MenuTitle& title : kMenuBar) {
        if (title.lines.empty()) {
            bar->addAction(text(title.caption));
            continue;
        }
        QMenu* menu = bar->addMenu(text(title.caption));
        for (const MenuLine& line : title.lines)
            line.caption.empty() ? menu->addSeparator() : menu->addAction(text(line.caption));
    }
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    window.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() -
                    QPoint(window.width() / 2, window.height() / 2));
    entry->setFocus();
    new vornel::bench::ShownReporter(&window);
    window.show();
    return app.exec();
}
