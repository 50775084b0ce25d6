// The program's windows as start-up makes them: the main window alone. The amount entry dialog
// and the About box are made when a command first needs them, and are then the same dialogs, with
// what their controls hold, for the rest of the run; Search again before any showing reads the
// empty field, as it would from a dialog made at start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <functional>

#include "app/aboutform.h"
#include "app/editformdialog.h"
#include "app/filteredlineedit.h"
#include "app/mainwindow.h"
#include "app/programwindows.h"
#include "app/tapeview.h"

namespace {

using vornel::app::AboutForm;
using vornel::app::EditFormDialog;
using vornel::app::MainWindow;

QAction* menuTitled(QMenuBar* bar, const QString& title)
{
    for (QAction* a : bar->actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

// Chooses the item `item` of the menu `menu` (or the menu bar's own item when `item` is empty) by
// mouse clicks; `answer` is given the modal window the choice opens, and must close it.
void choose(MainWindow* window, const QString& menu, const QString& item,
            const std::function<void(QWidget*)>& answer = {})
{
    QTimer watch;
    bool answered = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || answered)
            return;
        answered = true;
        if (answer)
            answer(modal);
        else
            modal->close();
    });
    watch.start(10);
    QMenuBar* bar = window->menuBar();
    QAction* title = menuTitled(bar, menu);
    ASSERT_NE(title, nullptr) << menu.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    if (item.isEmpty())
        return;
    QMenu* popup = title->menu();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }));
    QAction* chosen = nullptr;
    for (QAction* a : popup->actions())
        if (a->text() == item)
            chosen = a;
    ASSERT_NE(chosen, nullptr) << item.toStdString();
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(chosen).center());
}

TEST(ProgramWindows, the_dialogs_are_made_when_first_needed_and_keep_what_they_hold)
{
    const vornel::app::ProgramWindows windows;
    MainWindow* window = &windows.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(window->findChildren<EditFormDialog*>().isEmpty());
    EXPECT_TRUE(window->findChildren<AboutForm*>().isEmpty());

    QTest::keyClicks(window->entryField(), QStringLiteral("5+0+15+5+"));
    vornel::Tape& tape = window->form().tape();
    ASSERT_EQ(tape.count(), 4U);

    // Before any showing the field is empty: Search again looks for 0.00.
    choose(window, QStringLiteral("&Edit"), QStringLiteral("Search again"));
    EXPECT_EQ(tape.selected(), 1);
    ASSERT_EQ(window->findChildren<EditFormDialog*>().size(), 1);
    EditFormDialog* dialog = window->findChildren<EditFormDialog*>().front();
    EXPECT_FALSE(dialog->isVisible());

    // A cancelled Search leaves its text in the field, and Search again looks for it.
    QWidget* shown = nullptr;
    choose(window, QStringLiteral("&Edit"), QStringLiteral("Search"), [&](QWidget* modal) {
        shown = modal;
        auto* d = qobject_cast<EditFormDialog*>(modal);
        ASSERT_NE(d, nullptr);
        QTest::keyClicks(d->edit1(), QStringLiteral("15"));
        QTest::keyClick(d->edit1(), Qt::Key_Escape);
    });
    EXPECT_EQ(shown, dialog);
    EXPECT_EQ(tape.selected(), 1);
    vornel::app::TapeView* view = window->tapeView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->rowRect(0).center());
    ASSERT_EQ(tape.selected(), 0);
    choose(window, QStringLiteral("&Edit"), QStringLiteral("Search again"));
    EXPECT_EQ(tape.selected(), 2);
    EXPECT_EQ(window->findChildren<EditFormDialog*>().size(), 1);

    // The About box: made at its first showing, the same box with the same memo the next time.
    QString typed;
    choose(window, QStringLiteral("About"), {}, [&](QWidget* modal) {
        auto* about = qobject_cast<AboutForm*>(modal);
        ASSERT_NE(about, nullptr);
        about->memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(about->memo(), QStringLiteral("!"));
        typed = about->memo()->toPlainText();
        QTest::mouseClick(about->closeButton(), Qt::LeftButton);
    });
    ASSERT_EQ(window->findChildren<AboutForm*>().size(), 1);
    AboutForm* about = window->findChildren<AboutForm*>().front();
    EXPECT_TRUE(typed.endsWith(QLatin1Char('!')));
    QString again;
    choose(window, QStringLiteral("About"), {}, [&](QWidget* modal) {
        EXPECT_EQ(modal, about);
        again = about->memo()->toPlainText();
        QTest::mouseClick(about->closeButton(), Qt::LeftButton);
    });
    EXPECT_EQ(again, typed);
    EXPECT_EQ(window->findChildren<AboutForm*>().size(), 1);
}

} // namespace

// The faces start-up sets keep the font fallback: a file name in a script the faces themselves
// lack still shows, drawn by another face.
TEST(ProgramWindows, text_in_other_scripts_still_shows)
{
    const vornel::app::ProgramWindows windows;
    MainWindow* window = &windows.mainWindow();
    const QString text = QStringLiteral("\u0531\u0562\u0563 \u10D0\u10D1"); // Armenian, Georgian
    for (const QFont& font :
         {QApplication::font(), window->tapeView()->font(), window->entryField()->font()}) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (const quint32 glyph : run.glyphIndexes()) {
                EXPECT_NE(glyph, 0U) << font.family().toStdString() << " lacks a glyph of "
                                     << run.rawFont().familyName().toStdString();
                ++glyphs;
            }
        }
        EXPECT_EQ(glyphs, text.size()) << font.family().toStdString();
    }
}

// What names no face of its own takes the application's face, whatever faces the platform's theme
// gives the menus, the message boxes and the file dialog's list (under Wine a missing Tahoma,
// drawn in a serif); and a Chinese file name shows whole in that face, its "." too, where the
// machine has a face for Chinese at all. (Run on Windows' own platform by scripts/build-windows.)
TEST(ProgramWindows, menus_and_dialogs_take_the_interface_face)
{
    const vornel::app::ProgramWindows windows;
    const QString face = QFontInfo(QApplication::font()).family();
    EXPECT_TRUE(QApplication::font().families().contains(face)) << face.toStdString();

    QMenu menu;
    QMessageBox box;
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    QListView* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    const QString name = QStringLiteral("\u8D26\u672C.tap"); // a Chinese file name
    const bool chinese = !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty();
    const std::pair<const char*, QWidget*> widgets[] = {
        {"menu", &menu}, {"message box", &box}, {"file list", list}};
    for (const auto& [what, widget] : widgets) {
        EXPECT_EQ(QFontInfo(widget->font()).family().toStdString(), face.toStdString()) << what;
        if (!chinese)
            continue;
        QTextLayout layout(name, widget->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns())
            for (const quint32 glyph : run.glyphIndexes()) {
                EXPECT_NE(glyph, 0U)
                    << what << ": " << run.rawFont().familyName().toStdString() << " lacks a glyph";
                ++glyphs;
            }
        EXPECT_EQ(glyphs, name.size()) << what;
    }
}

// The program's style goes over the style the user chose (-style, QT_STYLE_OVERRIDE), as over
// the platform's.
TEST(ProgramWindows, keep_the_style_the_user_chose)
{
    for (const QString& chosen : {QStringLiteral("windows"), QStringLiteral("fusion")}) {
        QApplication::setStyle(chosen);
        ASSERT_EQ(QApplication::style()->name(), chosen);
        {
            const vornel::app::ProgramWindows windows;
            auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
            ASSERT_NE(style, nullptr) << chosen.toStdString();
            EXPECT_EQ(style->baseStyle()->name(), chosen);
            EXPECT_EQ(windows.mainWindow().style(), style);
        }
    }
    QApplication::setStyle(QStringLiteral("fusion"));
}
