// The journal's items of the File menu, driven with the real widgets: Recent tapes lists the
// sessions that ended (when, how many lines, the last subtotal or total) and reopens the one
// picked as one undo step; Forget recent tapes asks first; `vornel --reopen` starts with the
// last tape reopened unless a file is named; the setting journal/enabled false keeps no journal.
// A journal folder that stops answering holds up no key and no menu. Each test has its own state
// folder (XDG_STATE_HOME) and settings.
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/commandline.h"
#include "app/programwindows.h"
#include "core/journal/session.h"
#include "stalled_folder.h"
#include "windowfixture.h"
#ifndef _WIN32
#include "staging_runtime.h"
#endif

namespace {

using vornel::app::MainWindow;
using vornel::journal::Session;
namespace fs = std::filesystem;

// A private state folder and settings for the test, and a staging folder of its own where there
// is one (tmpfs).
class PrivateState {
public:
    PrivateState()
    {
#ifdef _WIN32
        qputenv("LOCALAPPDATA", m_dir.filePath(QStringLiteral("state")).toLocal8Bit());
#else
        qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toLocal8Bit());
#endif
        for (const QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(f, QSettings::UserScope, m_dir.filePath(QStringLiteral("config")));
    }
    // The journal folder the program uses.
    std::string folder() const
    {
#ifdef _WIN32
        return QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("state/Vornel")))
            .toStdString();
#else
        return m_dir.filePath(QStringLiteral("state/vornel")).toStdString();
#endif
    }
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        if (fs::exists(folder()))
            for (const auto& e : fs::directory_iterator(folder()))
                names.push_back(e.path().filename().string());
        return names;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // What the staging folder holds: its staging files ("….stage") and the records of the
    // folders they are of; none where nothing is staged.
    std::vector<std::string> staged(const char* suffix = "") const
    {
        std::vector<std::string> names;
#ifndef _WIN32
        const std::string end = suffix;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(m_runtime.stagingFolder(), ec)) {
            const std::string name = e.path().filename().string();
            if (name.size() >= end.size() &&
                name.compare(name.size() - end.size(), end.size(), end) == 0)
                names.push_back(name);
        }
#else
        (void)suffix;
#endif
        return names;
    }
    bool staging() const
    {
#ifndef _WIN32
        return m_runtime.skip().empty();
#else
        return false;
#endif
    }

private:
    QTemporaryDir m_dir;
#ifndef _WIN32
    vornel::testing::StagingRuntime m_runtime;
#endif
};

// A window of before in the same folder: `keys` typed into its entry (and Enter, a subtotal,
// when `subtotal`), then closed with its close box, which ends its session with its whole state.
void endSession(const std::string& folder, const QString& keys, bool subtotal = false)
{
    Session session(folder);
    MainWindow w;
    w.setJournal(&session);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::keyClicks(w.entryField(), keys);
    if (subtotal)
        QTest::keyClick(w.entryField(), Qt::Key_Return);
    ASSERT_TRUE(w.close());
    session.close();
}

QMenu* fileMenu(MainWindow* window)
{
    QMenuBar* bar = window->menuBar();
    for (QAction* a : bar->actions())
        if (a->text() == QStringLiteral("&File")) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center());
            EXPECT_TRUE(QTest::qWaitFor([a] { return a->menu()->isVisible(); }));
            return a->menu();
        }
    ADD_FAILURE() << "no File menu";
    return nullptr;
}

QAction* itemOf(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Opens File > Recent tapes with the keyboard and returns its entries' texts; the submenu stays
// open for the test to click.
QMenu* openRecentTapes(MainWindow* window, QStringList& entries)
{
    QMenu* file = fileMenu(window);
    if (!file)
        return nullptr;
    QAction* recent = itemOf(file, QStringLiteral("Recent tapes"));
    EXPECT_NE(recent, nullptr);
    if (!recent)
        return nullptr;
    file->setActiveAction(recent);
    QTest::keyClick(file, Qt::Key_Right);
    QMenu* sub = recent->menu();
    EXPECT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }));
    entries.clear();
    for (QAction* a : sub->actions())
        entries << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" [disabled]"));
    return sub;
}

// Esc, as often as menus are open.
void closeMenus()
{
    for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i)
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

class JournalMenu : public WindowTest {
protected:
    // The offscreen platform gives the activation back to no window when a menu closes, as a
    // desktop would: the window is made active again, its focus where the command left it.
    void backToWindow()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The window's own session, started after the sessions of before ended, and listed.
    void startJournal()
    {
        session = std::make_unique<Session>(state.folder());
        window->setJournal(session.get());
        ASSERT_TRUE(session->waitIdle(std::chrono::seconds(5)));
        ASSERT_TRUE(session->waitDurable(std::chrono::seconds(5)));
    }
    void TearDown() override
    {
        closeMenus();
        WindowTest::TearDown();
        session.reset();
    }

    PrivateState state;
    std::unique_ptr<Session> session;
};

TEST_F(JournalMenu, recent_tapes_lists_the_ended_sessions_and_reopens_the_one_picked_as_one_step)
{
    endSession(state.folder(), QStringLiteral("12+3+"));
    endSession(state.folder(), QStringLiteral("5+7+"), true);
    startJournal();
    type(QStringLiteral("9+"));
    const std::vector<std::string> before = tapeLines();

    QStringList entries;
    QMenu* recent = openRecentTapes(window.get(), entries);
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(entries.size(), 2) << entries.join(QStringLiteral("\n")).toStdString();
    // The last ended first: when it ended, its line count, its last subtotal or total.
    const QString dash = QStringLiteral(" — ");
    const QStringList last = entries[0].split(dash);
    ASSERT_EQ(last.size(), 3) << entries[0].toStdString();
    const QDateTime when = QLocale().toDateTime(last[0], QLocale::ShortFormat);
    ASSERT_TRUE(when.isValid()) << last[0].toStdString();
    EXPECT_LE(std::abs(when.secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_EQ(last[1], QStringLiteral("4 lines"));
    EXPECT_EQ(last[2], QStringLiteral("12.00 =")) << "its subtotal";
    const QStringList first = entries[1].split(dash);
    ASSERT_EQ(first.size(), 2) << "no subtotal or total: " << entries[1].toStdString();
    EXPECT_EQ(first[1], QStringLiteral("2 lines"));

    // The older one, picked with the mouse, replaces the tape as one undo step.
    QTest::mouseClick(recent, Qt::LeftButton, {},
                      recent->actionGeometry(recent->actions()[1]).center());
    backToWindow();
    ASSERT_EQ(tapeLines().size(), 2U);
    EXPECT_NE(tapeLines()[0].find("12.00"), std::string::npos);
    EXPECT_NE(tapeLines()[1].find("3.00"), std::string::npos);
    EXPECT_EQ(focused(), entry);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(tapeLines(), before);
}

TEST_F(JournalMenu, forget_recent_tapes_asks_first_and_then_removes_them)
{
    endSession(state.folder(), QStringLiteral("12+3+"));
    startJournal();
    ASSERT_EQ(state.files().size(), 2U);

    QString asked;
    const auto answer = [&](QMessageBox::StandardButton button) {
        onModal([&asked, button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            asked = box->text();
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        });
    };
    const auto forget = [&] {
        QMenu* file = fileMenu(window.get());
        ASSERT_NE(file, nullptr);
        QAction* item = itemOf(file, QStringLiteral("Forget recent tapes"));
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(item).center());
        ASSERT_TRUE(session->waitIdle(std::chrono::seconds(5)));
    };

    answer(QMessageBox::No);
    forget();
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Forget the recent tapes?")))
        << asked.toStdString();
    EXPECT_EQ(state.files().size(), 2U) << "No keeps them";
    QStringList entries;
    openRecentTapes(window.get(), entries);
    closeMenus();
    openRecentTapes(window.get(), entries); // the list read after the first showing asked for it
    EXPECT_EQ(entries.size(), 1);
    closeMenus();

    asked.clear();
    answer(QMessageBox::Yes);
    forget();
    EXPECT_FALSE(asked.isEmpty());
    ASSERT_EQ(state.files().size(), 1U) << "only the running window's own";
    EXPECT_EQ(state.files()[0], session->fileName());
    if (state.staging()) {
        const std::vector<std::string> staged = state.staged(".stage");
        ASSERT_EQ(staged.size(), 1U) << "only the running window's own staging file";
        EXPECT_NE(staged[0].find(session->fileName()), std::string::npos) << staged[0];
    }
    openRecentTapes(window.get(), entries);
    EXPECT_EQ(entries, QStringList{QStringLiteral("(none) [disabled]")});
    closeMenus();
    backToWindow();
    key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(tapeLines().empty()) << "nothing to reopen";
}

// With the folder stalled, the keys and the menus answer: Recent tapes shows the list as it was
// last read, without waiting for a fresh one, and a close returns.
TEST_F(JournalMenu, a_stalled_folder_holds_up_no_key_and_no_menu)
{
    endSession(state.folder(), QStringLiteral("12+3+"));
    startJournal();
    QStringList entries;
    {
        vornel::testing::StalledFolder stalled;
        openRecentTapes(window.get(), entries); // asks for a fresh list, which stalls
        closeMenus();
        backToWindow();
        ASSERT_TRUE(stalled.reached(std::chrono::seconds(5)));
        type(QStringLiteral("4+5+"));
        EXPECT_EQ(tapeLines().size(), 2U);
        openRecentTapes(window.get(), entries);
        EXPECT_EQ(entries.size(), 1) << "as last read";
        closeMenus();
        backToWindow();
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(tapeLines().size(), 1U);
        const auto start = std::chrono::steady_clock::now();
        window->close();
        session->close();
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  Session::kCloseWait + std::chrono::seconds(1));
    }
}

// The program's windows as main() starts them, in a private state folder and settings.
class JournalStart : public ::testing::Test {
protected:
    std::unique_ptr<vornel::app::ProgramWindows> start(std::vector<const char*> args)
    {
        args.insert(args.begin(), "vornel");
        const vornel::app::CommandLine line =
            vornel::app::parseCommandLine(static_cast<int>(args.size()), args.data());
        auto windows = std::make_unique<vornel::app::ProgramWindows>(
            line.file, nullptr,
            vornel::app::journalStart(line.noJournal, line.reopen, line.file.has_value()));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&windows->mainWindow()));
        return windows;
    }
    static std::size_t lines(const vornel::app::ProgramWindows& w)
    {
        return w.mainWindow().form().tape().count();
    }

    PrivateState state;
};

TEST_F(JournalStart, reopen_starts_with_the_last_tape_and_a_file_named_wins)
{
    endSession(state.folder(), QStringLiteral("12+3+4+"));
    {
        const auto windows = start({"--reopen"});
        EXPECT_TRUE(eventually([&] { return lines(*windows) == 3; }));
    }
    const QString tap = state.path(QStringLiteral("week.tap"));
    {
        std::ofstream(tap.toStdString(), std::ios::binary) << "5.00 +\r\n";
        const std::string file = tap.toStdString();
        // Counted before the window starts: its journal may open as soon as it is shown.
        const std::size_t ended = state.files().size();
        const auto windows = start({"--reopen", file.c_str()});
        // The journal opens after the first paint, and the window's file is made: it would
        // have reopened by then.
        EXPECT_TRUE(eventually([&] { return state.files().size() == ended + 1; }));
        EXPECT_EQ(lines(*windows), 1U) << "the file's tape, nothing reopened over it";
    }
}

TEST_F(JournalStart, the_setting_off_keeps_no_journal)
{
#ifdef _WIN32
    // There the setting is in the user's registry, which QSettings::setPath does not move: a
    // test must not change it (and the other windows' tests running at the same time read it).
    GTEST_SKIP() << "the setting lives in the user's registry on Windows";
#endif
    endSession(state.folder(), QStringLiteral("12+3+"));
    const std::vector<std::string> before = state.files();
    {
        QSettings(QStringLiteral("Vornel"), QStringLiteral("Vornel"))
            .setValue(QStringLiteral("journal/enabled"), false);
    }
    {
        const auto windows = start({"--reopen"});
        MainWindow* w = &windows->mainWindow();
        QTest::keyClicks(w->entryField(), QStringLiteral("8+"));
        QTest::keyClick(w->entryField(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(lines(*windows), 1U) << "Reopen last tape does nothing";
        QStringList entries;
        openRecentTapes(w, entries);
        EXPECT_EQ(entries, QStringList{QStringLiteral("(none) [disabled]")});
        closeMenus();
        w->close();
    }
    EXPECT_EQ(state.files(), before) << "no journal file made";
    EXPECT_TRUE(state.staged(".stage").empty()) << "nothing staged";
}

TEST_F(JournalStart, no_journal_keeps_no_journal_and_stages_nothing)
{
    endSession(state.folder(), QStringLiteral("12+3+"));
    const std::vector<std::string> before = state.files();
    {
        const auto windows = start({"--no-journal"});
        MainWindow* w = &windows->mainWindow();
        QTest::keyClicks(w->entryField(), QStringLiteral("8+9+"));
        EXPECT_EQ(lines(*windows), 2U);
        QTest::keyClick(w->entryField(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(lines(*windows), 2U) << "Reopen last tape does nothing";
        w->close();
    }
    EXPECT_EQ(state.files(), before) << "no journal file made";
    EXPECT_TRUE(state.staged(".stage").empty()) << "nothing staged";
}

} // namespace
