// The widget tests' fixture: the program's three windows as start-up makes them, shown under
// the offscreen platform, with the error display captured instead of a modal box. A modal box
// that a test did not expect fails the test and is closed, so that no test hangs on one.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/aboutform.h"
#include "app/editformdialog.h"
#include "app/filteredlineedit.h"
#include "app/mainwindow.h"
#include "app/tapeview.h"

// Lets events run for up to a second until `condition` holds; returns whether it does. Qt's
// QTRY_ macros do not fit GoogleTest: on a timeout they only return from the test, which then
// passes.
template <class Condition> bool eventually(Condition condition)
{
    for (int i = 0; i < 100 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The main window of the test; a test may stand its own port devices in.
    virtual std::unique_ptr<vornel::app::MainWindow> makeWindow()
    {
        return std::make_unique<vornel::app::MainWindow>();
    }

    // Called with each modal window that opens; it must close it. Without one, a modal window
    // fails the test.
    void onModal(std::function<void(QWidget*)> handler) { m_onModal = std::move(handler); }

    // A print's "Tape printed! Press OK..." box, closed with its OK button; false for any other
    // window, which is left open.
    bool closeTapePrintedBox(QWidget* w);
    // Writes a tape file and loads it as the command line loads it.
    void loadTape(const QString& path, const QByteArray& bytes);

    // The tape's lines without the blanks that right-align their amounts.
    std::vector<std::string> tapeLines() const;
    void type(const QString& keys);
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier);
    void click(vornel::Control c);
    QString entryText() const;
    QWidget* focused() const { return QApplication::focusWidget(); }

    std::unique_ptr<vornel::app::MainWindow> window;
    vornel::app::EditFormDialog* editForm = nullptr;
    vornel::app::AboutForm* aboutForm = nullptr;
    vornel::app::FilteredLineEdit* entry = nullptr;
    QStringList errors; // the messages the error display was given
    int modalsSeen = 0;

private:
    void watchModal();

    QTimer m_watch;
    std::function<void(QWidget*)> m_onModal;
    QPointer<QWidget> m_lastModal;
};
