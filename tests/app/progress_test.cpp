// The progress dialog of the long commands, through the real widgets: a Load, a Paste amounts, a
// Save and a print preview of a large tape show it, and its Cancel leaves the tape, the entry,
// the calculator, the clipboard and the file on disk as they were. Work shorter than a report's
// stride never shows it. The dialog's minimum duration is 0 here, so that "long" means only
// "large enough to report".
#include <QButtonGroup>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/progressdialog.h"
#include "core/progress.h"
#include "test_files.h"
#include "windowfixture.h"

namespace {

constexpr long kLongLines = 200'000; // far more than a stride of every command

const std::string kAmountLine = "              1,234.50 +";

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class Progress : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window->progress().setMinimumDuration(0);
        QObject::connect(&window->progress(), &vornel::app::WindowProgress::dialogShown,
                         window.get(), [this](QProgressDialog* dialog) {
                             ++dialogsShown;
                             if (!cancel)
                                 return;
                             // Clicked at the first events the work lets run.
                             QTimer::singleShot(0, dialog, [dialog] {
                                 QTest::mouseClick(dialog->findChild<QPushButton*>(),
                                                   Qt::LeftButton);
                             });
                         });
        onModal([this](QWidget* modal) {
            if (qobject_cast<QProgressDialog*>(modal))
                return;
            if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
                print->printer()->setOutputFormat(QPrinter::PdfFormat);
                print->printer()->setOutputFileName(QString::fromStdString(chosenFile));
                print->done(QDialog::Accepted);
                return;
            }
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setText(QString::fromStdString(chosenFile));
                QTest::keyClick(name, Qt::Key_Return);
                return;
            }
            otherModals << modal->objectName();
            modal->close();
        });
    }

    // A calculation in progress: two lines on the tape and an amount typed.
    void startCalculation()
    {
        type(QStringLiteral("7+8-"));
        type(QStringLiteral("12.3"));
        ASSERT_EQ(tapeLines().size(), 2u);
    }

    struct Snapshot {
        std::vector<std::string> lines;
        QString entry;
        vornel::CalculatorState calculator;
        long selected;
        bool undoEnabled;
        QString clipboard;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const
    {
        return {tapeLines(),
                entryText(),
                window->form().calculator(),
                window->form().tape().selected(),
                window->menuAction(vornel::MenuItem::Undo1)->isEnabled(),
                QGuiApplication::clipboard()->text()};
    }

    void writeTapeFile(const std::string& name, long lines)
    {
        std::string bytes;
        for (long i = 0; i < lines; ++i)
            bytes += kAmountLine + "\r\n";
        folder.write(name, bytes);
    }

    vornel::testing::TempFolder folder;
    std::string chosenFile;
    bool cancel = true;
    int dialogsShown = 0;
    QStringList otherModals;
};

TEST_F(Progress, a_cancelled_load_leaves_the_tape_and_the_calculation_as_they_were)
{
    writeTapeFile("long.tap", kLongLines);
    startCalculation();
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    const Snapshot before = snapshot();
    const std::string saveName = window->form().SaveDialog1.fileName;
    chosenFile = folder.path("long.tap");
    click(vornel::Control::LoadButton);
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(window->progress().dialog(), nullptr);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(window->form().SaveDialog1.fileName, saveName);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The cancelled load is no step: Undo takes back the last amount.
    window->menuAction(vornel::MenuItem::Undo1)->trigger();
    EXPECT_EQ(tapeLines().size(), 1u);
}

TEST_F(Progress, a_load_that_runs_to_its_end_loads_every_line)
{
    writeTapeFile("long.tap", kLongLines);
    cancel = false;
    chosenFile = folder.path("long.tap");
    click(vornel::Control::LoadButton);
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(window->progress().dialog(), nullptr);
    EXPECT_EQ(window->form().tape().count(), static_cast<std::size_t>(kLongLines));
}

TEST_F(Progress, a_short_load_shows_no_dialog)
{
    writeTapeFile("short.tap", 100);
    chosenFile = folder.path("short.tap");
    click(vornel::Control::LoadButton);
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_EQ(window->form().tape().count(), 100u);
}

TEST_F(Progress, a_cancelled_paste_of_amounts_keys_nothing)
{
    startCalculation();
    std::string column;
    for (long i = 0; i < static_cast<long>(vornel::kProgressAmounts) * 4; ++i)
        column += std::to_string(i) + "\n";
    QGuiApplication::clipboard()->setText(QString::fromStdString(column));
    const Snapshot before = snapshot();
    window->menuAction(vornel::MenuItem::PasteAmounts1)->trigger();
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Progress, a_short_paste_of_amounts_shows_no_dialog)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("1\n2\n3\n"));
    window->menuAction(vornel::MenuItem::PasteAmounts1)->trigger();
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_EQ(tapeLines().size(), 3u);
}

// The keyed lines reach the view as one notice, and the entry field is set once, at the end.
TEST_F(Progress, a_paste_of_amounts_reaches_the_view_as_one_notice)
{
    type(QStringLiteral("5+"));
    std::string column;
    for (int i = 1; i <= 500; ++i)
        column += std::to_string(i) + "\n";
    QGuiApplication::clipboard()->setText(QString::fromStdString(column));
    int inserted = 0, entryChanges = 0;
    QObject::connect(window->tapeView()->model(), &QAbstractItemModel::rowsInserted, entry,
                     [&] { ++inserted; });
    QObject::connect(entry, &QLineEdit::textChanged, entry, [&] { ++entryChanges; });
    window->menuAction(vornel::MenuItem::PasteAmounts1)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(inserted, 1);
    EXPECT_LE(entryChanges, 1);
    ASSERT_EQ(tapeLines().size(), 501u);
    EXPECT_EQ(tapeLines().back(), "500.00 +");
    EXPECT_EQ(window->tapeView()->model()->rowCount(), 501);
    // The view follows the newest line, as after an amount keyed by hand.
    EXPECT_EQ(window->tapeView()->topRow(), window->form().tape().top());
    EXPECT_GE(window->tapeView()->rowRect(500).top(), 0);
    EXPECT_TRUE(entryText().isEmpty()) << entryText().toStdString();
    EXPECT_EQ(dialogsShown, 0);
}

TEST_F(Progress, a_cancelled_copy_of_the_tape_leaves_the_clipboard_as_it_was)
{
    const std::vector<std::string_view> lines(kLongLines, kAmountLine);
    window->form().tape().appendLines(lines);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    for (vornel::MenuItem item : {vornel::MenuItem::CopyTape1, vornel::MenuItem::CopyAmounts1}) {
        window->menuAction(item)->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    }
    EXPECT_EQ(dialogsShown, 2);
}

TEST_F(Progress, a_cancelled_save_leaves_the_old_file_and_no_other)
{
    const std::vector<std::string_view> lines(kLongLines, kAmountLine);
    window->form().tape().appendLines(lines);
    folder.write("old.tap", "                  1.00 +\r\n");
    chosenFile = folder.path("old.tap");
    click(vornel::Control::SaveButton);
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(fileBytes(folder.path("old.tap")), "                  1.00 +\r\n");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Progress, a_cancelled_print_sends_no_pages_and_says_nothing)
{
#ifdef Q_OS_WIN
    // There the print dialog is the system's own, and with no printer the print is refused
    // before any page (the no-printer test covers that).
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "no printer is installed: Windows refuses the print before its progress";
#endif
    const std::vector<std::string_view> lines(kLongLines, kAmountLine);
    window->form().tape().appendLines(lines);
    chosenFile = folder.path("tape.pdf");
    QTest::mouseClick(window->radioGroup(vornel::Control::PrintSelectGroup)->button(0),
                      Qt::LeftButton);
    click(vornel::Control::btnPrint);
    EXPECT_EQ(dialogsShown, 1);
    // No "Tape printed!" box, no error, and no document with the pages so far.
    EXPECT_TRUE(otherModals.isEmpty()) << otherModals.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(std::filesystem::exists(chosenFile));
}

TEST_F(Progress, a_cancelled_print_preview_shows_no_preview)
{
    const std::vector<std::string_view> lines(kLongLines, kAmountLine);
    window->form().tape().appendLines(lines);
    const Snapshot before = snapshot();
    window->printPreviewAction()->trigger();
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_TRUE(otherModals.isEmpty()) << otherModals.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(snapshot() == before);
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
