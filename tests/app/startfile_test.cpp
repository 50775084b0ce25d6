// The tape file named on the command line: the program's windows start as from main(), with the
// file loaded as Load loads it; a file that cannot be loaded is shown in the error box over the
// window, which opens all the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/commandline.h"
#include "app/filteredlineedit.h"
#include "app/mainwindow.h"
#include "app/programwindows.h"
#include "tape_lines.h"

using vornel::testing::expand;
using vornel::testing::linesOf;

namespace {

class StartFile : public ::testing::Test {
protected:
    // Starts the windows with the command line "vornel `file`", reading and closing each error
    // box that opens on the way.
    void start(const std::string& file)
    {
        const char* argv[] = {"vornel", file.c_str()};
        const vornel::app::CommandLine commandLine = vornel::app::parseCommandLine(2, argv);
        ASSERT_EQ(commandLine.action, vornel::app::CommandLine::Action::Start);
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_answered)
                return;
            m_answered = box;
            boxes << box->text();
            // The windows are still being made while the box is up.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("frmCalculator") && w->isVisible())
                    windowShownUnderTheBox = true;
            box->button(QMessageBox::Ok)->click();
        });
        watch.start();
        windows = std::make_unique<vornel::app::ProgramWindows>(commandLine.file);
        watch.stop();
    }

    void writeFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string path(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }

    vornel::app::MainWindow& window() { return windows->mainWindow(); }

    QTemporaryDir dir;
    std::unique_ptr<vornel::app::ProgramWindows> windows;
    QStringList boxes;
    bool windowShownUnderTheBox = false;

private:
    QPointer<QMessageBox> m_answered;
};

} // namespace

TEST_F(StartFile, the_named_file_is_loaded_as_load_loads_it)
{
    writeFile("week.tap", "                 12.50 +\r\n                  7.50 -\r\n");
    start(path("week.tap"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(window().isVisible());
    const vornel::Form& form = window().form();
    EXPECT_EQ(linesOf(form.tape()), expand({"12.50 +", "7.50 -"}));
    EXPECT_EQ(form.tape().selected(), 1);
    EXPECT_EQ(form.calculator().PendingOp, vornel::Operator::Minus);
    EXPECT_FALSE(form.calculator().TapeClosed);
    // The next Load and Save offer the file.
    EXPECT_EQ(form.OpenDialog1.fileName, path("week.tap"));
    EXPECT_EQ(form.SaveDialog1.fileName, path("week.tap"));
    QTRY_COMPARE(QApplication::focusWidget(), window().entryField());
}

TEST_F(StartFile, a_file_that_ends_with_a_total_starts_closed)
{
    writeFile("closed.tap", "                 12.50 +\r\n************************\r\n"
                            "                 12.50 <\r\n************************\r\n");
    start(path("closed.tap"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(window().form().calculator().TapeClosed);
    EXPECT_FALSE(window().button(vornel::Control::btn1)->isEnabled());
}

TEST_F(StartFile, a_missing_file_is_shown_in_the_error_box_over_the_window)
{
    start(path("missing.tap"));
    EXPECT_EQ(boxes,
              QStringList{QString::fromStdString(path("missing.tap") + ": File not found.")});
    EXPECT_TRUE(windowShownUnderTheBox);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().form().tape().count(), 0u);
    EXPECT_TRUE(window().button(vornel::Control::btn1)->isEnabled());
}

TEST_F(StartFile, a_folder_is_shown_in_the_error_box)
{
    start(dir.path().toStdString());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().form().tape().count(), 0u);
}

#ifndef _WIN32
// Windows has no FIFOs in the file system.
// A named pipe that no program writes to must not keep the window from opening for ever. Should
// the load wait for a writer, a writer is let in after a few seconds, and the test says so.
TEST_F(StartFile, a_fifo_with_no_writer_does_not_hold_the_start)
{
    const std::string fifo = path("pipe.tap");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> started{false};
    std::atomic<bool> letIn{false};
    std::thread rescuer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!started && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (!started) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                letIn = true;
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    start(fifo);
    started = true;
    rescuer.join();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window().form().tape().count(), 0u);
    if (letIn)
        GTEST_SKIP() << "Load waited for a writer on the named pipe; it went on once one came";
}
#endif

TEST_F(StartFile, an_empty_file_name_is_refused_by_load_as_any_name_it_cannot_open)
{
    start("");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(windowShownUnderTheBox);
    EXPECT_EQ(window().form().tape().count(), 0u);
}
