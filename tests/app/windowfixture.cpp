// The widget tests' fixture and main: the offscreen platform is forced before QApplication.
#include "windowfixture.h"

#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "core/sys/signals.h"
#include "core/tape.h"
#include "windows_test_host.h"

// The dialogs are handed to the window before it is shown, and errors go to a list so that they
// open no box. The test starts only once the window is active, because focus and shortcuts depend
// on that.
void WindowTest::SetUp()
{
    window = makeWindow();
    editForm = new vornel::app::EditFormDialog(window.get());
    aboutForm = new vornel::app::AboutForm(window.get());
    window->setDialogs(editForm, aboutForm);
    window->handlers().setDisplay([this](const QString& message) { errors << message; });
    entry = window->entryField();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // A modal box blocks the test's own code in a nested event loop, but timers still fire there,
    // so a repeating timer can find and close it.
    m_watch.setInterval(10);
    QObject::connect(&m_watch, &QTimer::timeout, window.get(), [this] { watchModal(); });
    m_watch.start();
}

void WindowTest::TearDown()
{
    // Stopped before the window goes, so that no tick looks for modal windows during its
    // destruction.
    m_watch.stop();
    window.reset();
}

void WindowTest::watchModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    // The last window is held by a QPointer, which turns null when the widget is deleted, so a
    // later box at the same address still counts as new.
    if (!modal || modal == m_lastModal)
        return;
    if (!modal->isVisible())
        return;
    // Recorded before the handler runs: the handler may let events run, and a tick in between
    // would otherwise count and handle the same window twice.
    m_lastModal = modal;
    ++modalsSeen;
    // The same dialog may be shown again at once; it counts anew once it has ended.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        QObject::connect(
            dialog, &QDialog::finished, window.get(),
            [this, dialog] {
                // Another modal window may have been recorded since, and its entry must stay.
                if (m_lastModal == dialog)
                    m_lastModal = nullptr;
            },
            Qt::SingleShotConnection);
    if (m_onModal) {
        m_onModal(modal);
        return;
    }
    ADD_FAILURE() << "an unexpected modal window opened: " << modal->windowTitle().toStdString();
    modal->close();
}

// The type alone decides: any message box is closed, and one with another text also fails the
// test.
bool WindowTest::closeTapePrintedBox(QWidget* w)
{
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box)
        return false;
    EXPECT_EQ(box->text(), QStringLiteral("Tape printed! Press OK..."));
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    return true;
}

void WindowTest::loadTape(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    // Closed before loading, so that the buffered bytes are on disk.
    file.close();
    window->loadTapeFile(path.toStdString());
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}

std::vector<std::string> WindowTest::tapeLines() const
{
    std::vector<std::string> lines;
    const vornel::Tape& tape = window->form().tape();
    for (std::size_t i = 0; i < tape.count(); ++i) {
        std::string line = tape.lineText(static_cast<long>(i));
        // Only leading blanks go; a line of nothing but blanks becomes empty.
        line.erase(0, line.find_first_not_of(' '));
        lines.push_back(line);
    }
    return lines;
}

void WindowTest::type(const QString& keys)
{
    QTest::keyClicks(entry, keys);
}

// The key is sent to the entry itself, even when another widget has the focus.
void WindowTest::key(Qt::Key k, Qt::KeyboardModifiers m)
{
    QTest::keyClick(entry, k, m);
}

void WindowTest::click(vornel::Control c)
{
    QTest::mouseClick(window->button(c), Qt::LeftButton);
}

QString WindowTest::entryText() const
{
    return entry->text();
}

int main(int argc, char** argv)
{
    // As the program starts.
    vornel::sys::ignoreBrokenPipe();
    // Qt reads this variable while QApplication is constructed, so it must be set earlier.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vornel::testing::useTestFonts();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vornel"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
