// Printing on the system printer from the window: the margins chosen in the print dialog stay,
// the document is named after the tape's file, and File > Print preview shows the pages that
// would be printed, in the columns chosen, without printing anything.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "windowfixture.h"

using vornel::Control;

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
    QProcess p;
    p.start(QStringLiteral(PDFTOTEXT), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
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

    // The pages that File > Print preview shows; the preview is closed again.
    int previewPages()
    {
        int pages = -1;
        onModal([&](QWidget* w) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
            EXPECT_NE(preview, nullptr) << w->metaObject()->className();
            if (preview)
                if (auto* widget = preview->findChild<QPrintPreviewWidget*>())
                    pages = widget->pageCount();
            w->close();
        });
        window->printPreviewAction()->trigger();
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
