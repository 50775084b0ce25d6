// Printing on the system printer from the window: the margins chosen in the print dialog stay,
// the document and the PDF file the dialog offers are named after the tape's file, and File >
// Print preview shows the pages that would be printed, in the columns chosen, without printing
// anything.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>

#include "app/printpreview.h"
#include "windowfixture.h"
#include "windows_test_host.h"

using vornel::Control;
using vornel::MenuItem;

namespace {

void chooseRadio(vornel::app::MainWindow& window, Control group, int item)
{
    QTest::mouseClick(window.radioGroup(group)->button(item), Qt::LeftButton);
}

// The title of a PDF and where its first word "By" starts, in points from the page's top left.
struct PdfStart {
    QString title;
    double left = -1, top = -1;
};

PdfStart pdfStart(const QString& path)
{
    const vornel::testing::HostRun run = vornel::testing::runHostProgram(
        QStringLiteral(PDFTOTEXT),
        {QStringLiteral("-bbox"), vornel::testing::hostPath(path), QStringLiteral("-")}, path);
    EXPECT_TRUE(run.finished);
    const QString html = QString::fromUtf8(run.output);
    PdfStart start;
    const QRegularExpressionMatch title =
        QRegularExpression(QStringLiteral("<title>(.*)</title>")).match(html);
    if (title.hasMatch())
        start.title = title.captured(1);
    const QRegularExpressionMatch word =
        QRegularExpression(
            QString::fromLatin1("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>By</word>"))
            .match(html);
    if (word.hasMatch()) {
        start.left = word.captured(1).toDouble();
        start.top = word.captured(2).toDouble();
    }
    return start;
}

} // namespace

class PrintingTest : public WindowTest {
protected:
    // Prints on the system printer into a PDF file, with the margins (in millimetres) that the
    // user sets in the print dialog, and closes the "Tape printed!" box.
    QString printToPdf(const QMarginsF& margins)
    {
        const QString path = dir.filePath(QStringLiteral("print.pdf"));
        QStringList seen;
        onModal([&](QWidget* w) {
            seen << QString::fromLatin1(w->metaObject()->className());
            if (auto* dialog = qobject_cast<QPrintDialog*>(w)) {
                QPrinter* printer = dialog->printer();
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(path);
                printer->setPageMargins(margins, QPageLayout::Millimeter);
                dialog->done(QDialog::Accepted);
            } else {
                w->close();
            }
        });
        chooseRadio(*window, Control::PrintSelectGroup, 0);
        click(Control::btnPrint);
        EXPECT_EQ(seen,
                  (QStringList{QStringLiteral("QPrintDialog"), QStringLiteral("QMessageBox")}));
        return path;
    }

    // Works the print dialog as a user does: reads the file it offers for printing into a PDF
    // file, then either cancels it or chooses "Print to File (PDF)", the last entry of its list
    // of printers, and clicks Print, and closes the "Tape printed!" box. Returns the file offered.
    std::string offeredFile(bool print)
    {
        QString offered;
        onModal([&](QWidget* w) {
            if (closeTapePrintedBox(w))
                return;
            auto* dialog = qobject_cast<QPrintDialog*>(w);
            auto* printers = w->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* file = w->findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* buttons = w->findChild<QDialogButtonBox*>();
            if (!dialog || !printers || !file || !buttons) {
                ADD_FAILURE() << "no print dialog: " << w->metaObject()->className();
                w->close();
                return;
            }
            EXPECT_TRUE(eventually([w] { return QApplication::activeWindow() == w; }));
            offered = file->text();
            if (!print) {
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                return;
            }
            QTest::keyClick(printers, Qt::Key_End);
            EXPECT_EQ(printers->currentText(), QStringLiteral("Print to File (PDF)"));
            EXPECT_EQ(file->text(), offered);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        chooseRadio(*window, Control::PrintSelectGroup, 0);
        const int before = modalsSeen;
        click(Control::btnPrint);
        EXPECT_EQ(modalsSeen - before, print ? 2 : 1);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
        return offered.toStdString();
    }

    // File > Save, the name typed into the file dialog.
    void saveAs(const QString& path)
    {
        onModal([&](QWidget* w) {
            auto* name = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = w->findChild<QDialogButtonBox*>();
            if (!qobject_cast<QFileDialog*>(w) || !name || !buttons) {
                ADD_FAILURE() << "no file dialog: " << w->metaObject()->className();
                w->close();
                return;
            }
            // The user acts once the platform has made the dialog the active window.
            EXPECT_TRUE(eventually([w] { return QApplication::activeWindow() == w; }));
            QTest::keyClicks(name, path);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
        });
        window->menuAction(MenuItem::Save1)->trigger();
        ASSERT_TRUE(QFile::exists(path));
    }

    // A tape file of one amount, loaded as the command line loads it.
    void load(const QString& path, const QString& amount)
    {
        loadTape(path, amount.rightJustified(24).toLatin1() + "\r\n");
    }

    std::string inDir(const char* name) const
    {
        return dir.filePath(QString::fromLatin1(name)).toStdString();
    }

    // The printed text of a PDF file.
    QString pdfText(const QString& path)
    {
        const vornel::testing::HostRun run = vornel::testing::runHostProgram(
            QStringLiteral(PDFTOTEXT), {vornel::testing::hostPath(path), QStringLiteral("-")},
            path);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        return QString::fromLatin1(run.output);
    }

    // Opens File > Print preview, lets it find every page, hands it to `look` and closes it.
    void withPreview(const std::function<void(vornel::app::PrintPreview&)>& look)
    {
        onModal([&](QWidget* w) {
            auto* preview = qobject_cast<vornel::app::PrintPreview*>(w);
            EXPECT_NE(preview, nullptr) << w->metaObject()->className();
            if (preview) {
                auto* count = preview->findChild<QLabel*>(QStringLiteral("pageCount"));
                EXPECT_TRUE(eventually([&] { return !count->text().endsWith(QLatin1Char('+')); }))
                    << count->text().toStdString();
                look(*preview);
            }
            w->close();
        });
        window->printPreviewAction()->trigger();
    }

    // The pages that File > Print preview shows, as its page count says.
    int previewPages()
    {
        int pages = -1;
        withPreview([&](vornel::app::PrintPreview& preview) {
            const QString count = preview.findChild<QLabel*>(QStringLiteral("pageCount"))->text();
            pages = count.section(QLatin1Char(' '), -1).toInt();
            EXPECT_EQ(pages, preview.pages().count());
        });
        return pages;
    }

    QTemporaryDir dir;
};

TEST_F(PrintingTest, the_margins_chosen_in_the_print_dialog_stay)
{
    type(QStringLiteral("12+"));
    const PdfStart start = pdfStart(printToPdf(QMarginsF(25, 30, 20, 20)));
    const double mm = 72.0 / 25.4;
    EXPECT_NEAR(start.left, 25 * mm, 2.0);
    EXPECT_NEAR(start.top, 30 * mm, 3.0);
}

TEST_F(PrintingTest, the_document_is_named_after_the_tape_file_or_vornel_tape)
{
    type(QStringLiteral("12+"));
    EXPECT_EQ(pdfStart(printToPdf(QMarginsF(10, 10, 10, 10))).title, QStringLiteral("Vornel tape"));
    // Load and Save remember the file's name; the document takes its last part.
    window->form().SaveDialog1.fileName = dir.filePath(QStringLiteral("week.tap")).toStdString();
    EXPECT_EQ(pdfStart(printToPdf(QMarginsF(10, 10, 10, 10))).title, QStringLiteral("week.tap"));
}

// Each tape printed into a file goes into a file of its own, beside the tape file.
TEST_F(PrintingTest, printing_into_a_file_offers_the_tape_files_name_with_pdf)
{
    type(QStringLiteral("12+"));
    EXPECT_EQ(offeredFile(false),
              QDir::home().filePath(QStringLiteral("Vornel tape.pdf")).toStdString());

    const QString week = dir.filePath(QStringLiteral("week.tap"));
    saveAs(week);
    EXPECT_EQ(offeredFile(true), inDir("week.pdf"));

    load(dir.filePath(QStringLiteral("month.tap")), QStringLiteral("7.50 +"));
    EXPECT_EQ(offeredFile(true), inDir("month.pdf"));
    // The week's print is still there beside the month's.
    const QString weekText = pdfText(dir.filePath(QStringLiteral("week.pdf")));
    EXPECT_TRUE(weekText.contains(QStringLiteral("12.00 +"))) << weekText.toStdString();
    const QString monthText = pdfText(dir.filePath(QStringLiteral("month.pdf")));
    EXPECT_TRUE(monthText.contains(QStringLiteral("7.50 +"))) << monthText.toStdString();
    EXPECT_FALSE(monthText.contains(QStringLiteral("12.00"))) << monthText.toStdString();
}

TEST_F(PrintingTest, the_offered_file_is_the_tape_files_name_less_its_extension_with_pdf)
{
    struct Case {
        const char* tape;
        const char* pdf;
    };
    // A tape file named ".pdf" keeps its name whole, so that printing does not overwrite it.
    for (const Case& c : {Case{"my.week.tap", "my.week.pdf"}, Case{"notes", "notes.pdf"},
                          Case{"tape.PDF", "tape.PDF.pdf"}, Case{"Week 12.TAP", "Week 12.pdf"}}) {
        SCOPED_TRACE(c.tape);
        load(dir.filePath(QString::fromLatin1(c.tape)), QStringLiteral("1.00 +"));
        EXPECT_EQ(offeredFile(false), inDir(c.pdf));
    }
}

TEST_F(PrintingTest, print_preview_shows_the_pages_in_the_columns_chosen_and_prints_nothing)
{
    vornel::Tape& tape = window->form().tape();
    for (int i = 0; i < 600; ++i) {
        const std::string amount = std::to_string(i) + ".00 +";
        tape.append(std::string(24 - amount.size(), ' ') + amount);
    }
    tape.select(7);
    chooseRadio(*window, Control::PrintColGroup, 0);
    const int oneColumn = previewPages();
    chooseRadio(*window, Control::PrintColGroup, 1);
    const int threeColumns = previewPages();
    chooseRadio(*window, Control::PrintColGroup, 2);
    const int fourColumns = previewPages();
    // 600 rows against 200 rows of the same height; the rows of four columns are wider than a
    // sheet and go on at the next line, as they would on paper.
    EXPECT_GT(threeColumns, 1);
    EXPECT_GE(oneColumn, 3 * threeColumns - 2);
    EXPECT_GE(fourColumns, 1);
    // Only the three previews opened: no print dialog and no "Tape printed!" box.
    EXPECT_EQ(modalsSeen, 3);
    EXPECT_EQ(tape.count(), 600u);
    EXPECT_EQ(tape.selected(), 7);
    EXPECT_TRUE(errors.isEmpty());
}

namespace {

// The rows of an image that hold ink, as the bands of text lines: [first, last] of each run, and
// the leftmost and rightmost ink of the band.
struct InkBand {
    int top, bottom, left, right;
};

std::vector<InkBand> inkBands(const QImage& picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<InkBand> bands;
    bool inBand = false;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* row = gray.constScanLine(y);
        int left = -1, right = -1;
        for (int x = 0; x < gray.width(); ++x)
            if (row[x] < 128) {
                if (left < 0)
                    left = x;
                right = x;
            }
        if (left >= 0 && !inBand)
            bands.push_back({y, y, left, right});
        if (left >= 0) {
            InkBand& b = bands.back();
            b.bottom = y;
            b.left = std::min(b.left, left);
            b.right = std::max(b.right, right);
        }
        inBand = left >= 0;
    }
    return bands;
}

} // namespace

// The preview draws each page as the printer prints it: the pages of a print into a PDF file,
// rasterised at the printer's resolution, hold their lines where the preview's pages hold them,
// with lines too wide for the paper cut at the same places, and there are as many pages.
TEST_F(PrintingTest, the_preview_pages_are_the_pages_printed_into_a_pdf)
{
    vornel::Tape& tape = window->form().tape();
    for (int i = 0; i < 260; ++i) {
        const std::string amount = std::to_string(i * 37) + ".00 +";
        tape.append(std::string(24 - amount.size(), ' ') + amount);
        if (i % 90 == 7)
            tape.append(std::string(200, '8') + " +"); // wider than the paper: cut into lines
    }
    chooseRadio(*window, Control::PrintColGroup, 0);
    const QString pdf = printToPdf(QMarginsF(15, 20, 15, 20));
    std::vector<QImage> previewed;
    int resolution = 0;
    withPreview([&](vornel::app::PrintPreview& preview) {
        for (int page = 0; page < preview.pages().count(); ++page)
            previewed.push_back(preview.pages().image(page, 1.0));
        resolution = static_cast<int>(std::lround(previewed.front().dotsPerMeterX() * 0.0254));
    });
    ASSERT_GE(previewed.size(), 3u);
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const vornel::testing::HostRun run = vornel::testing::runHostProgram(
        QStringLiteral(PDFTOPPM),
        {QStringLiteral("-r"), QString::number(resolution), QStringLiteral("-png"),
         vornel::testing::hostPath(pdf), vornel::testing::hostPath(prefix)},
        prefix);
    ASSERT_TRUE(run.finished);
    const QStringList printed =
        QDir(dir.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(static_cast<std::size_t>(printed.size()), previewed.size());
    for (std::size_t page = 0; page < previewed.size(); ++page) {
        const QImage paper(dir.filePath(printed[static_cast<int>(page)]));
        ASSERT_FALSE(paper.isNull());
        EXPECT_NEAR(paper.width(), previewed[page].width(), 1);
        EXPECT_NEAR(paper.height(), previewed[page].height(), 1);
        const std::vector<InkBand> ours = inkBands(previewed[page]);
        const std::vector<InkBand> theirs = inkBands(paper);
        ASSERT_EQ(ours.size(), theirs.size()) << "page " << page + 1;
        ASSERT_GT(ours.size(), 0u);
        for (std::size_t b = 0; b < ours.size(); ++b) {
            SCOPED_TRACE("page " + std::to_string(page + 1) + " line " + std::to_string(b + 1));
            EXPECT_NEAR(ours[b].top, theirs[b].top, 2);
            EXPECT_NEAR(ours[b].bottom, theirs[b].bottom, 2);
            EXPECT_NEAR(ours[b].left, theirs[b].left, 2);
            EXPECT_NEAR(ours[b].right, theirs[b].right, 2);
        }
    }
}
