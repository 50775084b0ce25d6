// The system printer's text device, printing to PDF files that pdftotext reads back: the page
// break rule for text and empty lines, pieces cut at the right edge and continued on the next
// line, the printed tape across pages, and a document that cannot be started.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "app/textprinter.h"
#include "core/errors.h"
#include "core/print_text.h"
#include "core/tape.h"
#include "expect_error.h"
#include "windows_test_host.h"

namespace {

using Pages = std::vector<std::vector<std::string>>;

// A line with each run of blanks as one blank and none at its end: pdftotext guesses the
// blanks between words from their positions and does not always guess their number.
std::string squeezed(const std::string& line)
{
    std::string out;
    for (char c : line)
        if (c != ' ' || (!out.empty() && out.back() != ' '))
            out += c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

Pages squeezed(const Pages& pages)
{
    Pages out;
    for (const auto& page : pages) {
        out.emplace_back();
        for (const auto& line : page)
            out.back().push_back(squeezed(line));
    }
    return out;
}

// The printed lines of each page as pdftotext lays them out, squeezed; empty lines are left
// out, as pdftotext does not keep their heights.
Pages pdfPages(const QString& path)
{
    const vornel::testing::HostRun run = vornel::testing::runHostProgram(
        QStringLiteral(PDFTOTEXT),
        {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("Latin1"),
         vornel::testing::hostPath(path), QStringLiteral("-")},
        path);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const std::string text = run.output.toStdString();
    Pages pages;
    std::vector<std::string> page;
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\f') {
            line = squeezed(line);
            if (!line.empty())
                page.push_back(line);
            line.clear();
            if (c == '\f') {
                pages.push_back(page);
                page.clear();
            }
        } else {
            line += c;
        }
    }
    return pages;
}

class PdfPrint : public ::testing::Test {
protected:
    // A printer on a PDF file at 72 dots per inch, so that a device unit is a point, with a page
    // of `width` x `height` device units.
    void setPage(double width, double height)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setResolution(72);
        ASSERT_TRUE(printer.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point,
                                                  QStringLiteral("test"), QPageSize::ExactMatch)));
        // As if no margins had been chosen in the print dialog: the whole page is printable.
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    }

    QFontMetrics metrics() const
    {
        return QFontMetrics(vornel::app::printerFont("Courier", 10), &printer);
    }

    // Prints `bytes` in the given pieces as the print command does: the font first.
    void print(const std::vector<std::string>& pieces)
    {
        auto out = vornel::app::startTextDocument(printer);
        out->setFont("Courier", 10);
        for (const auto& piece : pieces)
            out->write(piece);
        out->close();
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("print.pdf"));
    QPrinter printer{QPrinter::HighResolution};
};

std::vector<std::string> numberedLines(int first, int count)
{
    std::vector<std::string> lines;
    for (int i = first; i < first + count; ++i)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

std::vector<std::string> withLineEnds(const std::vector<std::string>& lines)
{
    std::vector<std::string> pieces;
    for (const auto& l : lines)
        pieces.push_back(l + "\r\n");
    return pieces;
}

TEST_F(PdfPrint, font_is_fixed_pitch_at_ten_points)
{
    setPage(400, 400);
    const QFontMetrics m = metrics();
    EXPECT_EQ(m.horizontalAdvance(QStringLiteral("i")), m.horizontalAdvance(QStringLiteral("W")));
    // 10 points at 72 dots per inch: the characters are about 10 units high.
    EXPECT_GE(m.height(), 10);
    EXPECT_LE(m.height(), 14);
}

// A text line is h + 2 high, and the page ends when the next top lies below the height less
// twice that: on a page of exactly 10 text lines, a line's top at 8 lines is still allowed
// (9 lines a page); one unit less and the page holds 8.
TEST_F(PdfPrint, page_ends_when_two_more_text_lines_would_not_fit)
{
    struct Case {
        int unitsOff;
        std::vector<int> perPage;
    };
    for (const Case& c : {Case{0, {9, 9, 2}}, Case{-1, {8, 8, 4}}, Case{1, {9, 9, 2}}}) {
        SCOPED_TRACE("page height off by " + std::to_string(c.unitsOff));
        setPage(300, 100);
        const int line = metrics().height() + 2;
        setPage(300, 10 * line + c.unitsOff);
        print(withLineEnds(numberedLines(0, 20)));
        const Pages pages = pdfPages(path);
        ASSERT_EQ(pages.size(), c.perPage.size());
        int first = 0;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(pages[p], numberedLines(first, c.perPage[p])) << "page " << p;
            first += c.perPage[p];
        }
    }
}

// An empty line is h high and the page ends after it only when the next top lies below the
// page's height; two empty lines after 8 text lines thus stay on the page, three do not. A text
// line that would then start too low to fit goes to the next page.
TEST_F(PdfPrint, empty_lines_break_the_page_only_below_its_height)
{
    setPage(300, 100);
    const int h = metrics().height();
    ASSERT_GT(h, 4); // so that 2 empty lines fit into 2 text lines' room and 3 do not
    for (int empties : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(empties) + " empty lines");
        setPage(300, 10 * (h + 2));
        std::vector<std::string> pieces = withLineEnds(numberedLines(0, 8));
        pieces.insert(pieces.end(), empties, "\r\n");
        pieces.push_back("after\r\n");
        pieces.push_back("next\r\n");
        print(pieces);
        const Pages pages = pdfPages(path);
        std::vector<std::string> first = numberedLines(0, 8);
        if (empties == 1) {
            // The empty line keeps the page; the text line after it fits and then ends it.
            first.push_back("after");
            EXPECT_EQ(pages, Pages({first, {"next"}}));
        } else {
            EXPECT_EQ(pages, Pages({first, {"after", "next"}}));
        }
    }
}

// A piece that does not fit into the rest of the line is cut after its longest fitting prefix;
// the rest starts the next line, and the next piece goes on to its right.
TEST_F(PdfPrint, pieces_cut_at_the_right_edge_go_on_at_the_next_line)
{
    setPage(100, 100);
    const int advance = metrics().horizontalAdvance(QStringLiteral("0"));
    setPage(25 * advance + advance / 2, 1000); // 25 characters to a line
    const std::string wide = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
    print({"By calculator\r\n", wide + "\r\n", "| AAAAAAAAAA  | ", "BBBBBBBBBBBBBBB  | ",
           "CCCC  | ", "\r\n", "End of tape\r\n"});
    EXPECT_EQ(
        pdfPages(path),
        squeezed(Pages({{"By calculator", wide.substr(0, 25), wide.substr(25, 25), wide.substr(50),
                         "| AAAAAAAAAA  | BBBBBBBBB", "BBBBBB  | CCCC  |", "End of tape"}})));
}

// The printed tape in three columns across several pages of a real paper size.
TEST_F(PdfPrint, printed_tape_runs_over_pages_of_a4)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    vornel::Tape tape;
    for (int i = 0; i < 600; ++i) {
        std::string amount = std::to_string(i) + ".00 +";
        tape.append(std::string(24 - amount.size(), ' ') + amount);
    }
    std::vector<std::string> pieces;
    vornel::writePrintedTape(tape, 3, false, [&](std::string_view p) { pieces.emplace_back(p); });
    print(pieces);

    // Pages of the full A4 height, 11.69 inches: the rows of text lines of h + 2 until the next
    // top would lie below the height less two of them; the heading, its empty line and the
    // closing are counted as the device lays them out.
    const QFontMetrics m = metrics();
    const int h = m.height();
    const int height = printer.height();
    ASSERT_NEAR(height, 11.69 * printer.resolution(), printer.resolution() / 10);
    std::vector<std::string> printed = {"By calculator", ""};
    for (std::size_t r = 0; r < 200; ++r) {
        std::string row = "| ";
        for (std::size_t c = 0; c < 3; ++c)
            row += std::string(tape.line(static_cast<long>(c * 200 + r))) + "  | ";
        printed.push_back(row);
    }
    printed.push_back("");
    printed.push_back("End of tape");
    Pages expected(1);
    int y = 0;
    for (const auto& line : printed) {
        if (!line.empty())
            expected.back().push_back(squeezed(line));
        const int reserve = line.empty() ? 0 : h + 2;
        y += line.empty() ? h : h + 2;
        if (y > height - 2 * reserve) {
            expected.emplace_back();
            y = 0;
        }
    }
    if (expected.back().empty())
        expected.pop_back();
    const Pages pages = pdfPages(path);
    ASSERT_GE(expected.size(), 3u);
    EXPECT_EQ(pages.size(), expected.size());
    EXPECT_EQ(pages, expected);
}

// A line far wider than the page goes on line after line, each printed line holding the next
// characters of it.
TEST_F(PdfPrint, a_very_long_line_is_cut_into_whole_printed_lines)
{
    setPage(100, 100);
    const int advance = metrics().horizontalAdvance(QStringLiteral("0"));
    setPage(80 * advance + advance / 2, 14000); // 80 characters to a line, one page
    std::string line;
    for (int i = 0; line.size() < 40000; ++i)
        line += std::to_string(i) + static_cast<char>('a' + i % 26);
    print({"By calculator\r\n", line + "\r\n", "End of tape\r\n"});
    std::vector<std::string> expected = {"By calculator"};
    for (std::size_t i = 0; i < line.size(); i += 80)
        expected.push_back(line.substr(i, 80));
    expected.push_back("End of tape");
    EXPECT_EQ(pdfPages(path), Pages({expected}));
}

// The cut of a piece, with a measure that counts what it is asked: fitting a line of a million
// characters into lines of 80 measures a few times each character, not the whole rest of the
// line for every printed line.
TEST(FittingPrefix, a_million_character_line_is_measured_in_proportion_to_its_length)
{
    const QString text(1000000, QLatin1Char('x'));
    long long measured = 0;
    const auto advance = [&](QStringView part) {
        measured += part.size();
        return static_cast<int>(part.size()) * 10;
    };
    qsizetype done = 0;
    int lines = 0;
    qsizetype hint = 64;
    while (done < text.size()) {
        const qsizetype n =
            vornel::app::fittingPrefix(QStringView(text).mid(done), 805, advance, hint);
        hint = n;
        ASSERT_EQ(n, std::min<qsizetype>(80, text.size() - done)) << "line " << lines;
        done += n;
        ++lines;
    }
    EXPECT_EQ(lines, 12500);
    EXPECT_LE(measured, 3LL * text.size());
}

struct FitCase {
    const char* name;
    int length;
    int width;
    qsizetype fit;
    qsizetype hint = 64;
};

class FittingPrefixCases : public ::testing::TestWithParam<FitCase> {};

// Characters 10 units wide.
TEST_P(FittingPrefixCases, longest_prefix_no_wider_than_the_width)
{
    const FitCase& c = GetParam();
    const QString text(c.length, QLatin1Char('x'));
    EXPECT_EQ(
        vornel::app::fittingPrefix(
            text, c.width, [](QStringView p) { return static_cast<int>(p.size()) * 10; }, c.hint),
        c.fit);
}

INSTANTIATE_TEST_SUITE_P(Cases, FittingPrefixCases,
                         ::testing::Values(FitCase{"all_fits", 30, 1000, 30},
                                           FitCase{"exactly_the_width", 80, 800, 80},
                                           FitCase{"one_unit_short", 80, 799, 79},
                                           FitCase{"no_character_fits", 10, 9, 0},
                                           FitCase{"no_room_left", 10, -5, 0},
                                           FitCase{"cut_past_the_first_window", 1000, 1285, 128},
                                           FitCase{"cut_inside_the_first_window", 1000, 305, 30},
                                           FitCase{"empty_text", 0, 100, 0},
                                           FitCase{"hint_is_the_answer", 1000, 805, 80, 80},
                                           FitCase{"hint_far_too_long", 1000, 805, 80, 900},
                                           FitCase{"hint_far_too_short", 1000, 5005, 500, 1},
                                           FitCase{"hint_beyond_the_text", 20, 1000, 20, 500},
                                           FitCase{"hint_zero", 100, 305, 30, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A QPrinter with no printer installed prints into a PDF file. Where the print dialog prints only
// on installed printers, as on Windows, that is the error "No printer is installed"; where the
// dialog also prints into files, it is not.
TEST_F(PdfPrint, a_printer_into_a_file_is_no_printer_where_the_dialog_prints_only_on_printers)
{
    setPage(300, 300);
    EXPECT_EQ(vornel::testing::errorOf<vornel::app::NoPrinterError>(
                  [&] { vornel::app::checkPrintDialogCanPrint(printer, false); }),
              "No printer is installed");
    EXPECT_EQ(
        vornel::testing::errorOf([&] { vornel::app::checkPrintDialogCanPrint(printer, true); }),
        "");
}

TEST_F(PdfPrint, document_that_cannot_start_is_an_io_error)
{
    setPage(300, 300);
    printer.setOutputFileName(dir.filePath(QStringLiteral("missing/print.pdf")));
    EXPECT_EQ(vornel::testing::errorOf<vornel::FileError>(
                  [&] { vornel::app::startTextDocument(printer); }),
              "I/O error 5");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vornel::testing::useTestFonts();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The margins chosen in the print dialog stay: the first line starts at the top left corner of
// the page less the margins, and the document bears its name as the PDF's title.
TEST_F(PdfPrint, the_chosen_margins_stay_and_the_document_bears_its_name)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(25, 30, 20, 20), QPageLayout::Millimeter);
    printer.setDocName(QStringLiteral("week.tap"));
    print({"By calculator\r\n"});

    const vornel::testing::HostRun run = vornel::testing::runHostProgram(
        QStringLiteral(PDFTOTEXT),
        {QStringLiteral("-bbox"), vornel::testing::hostPath(path), QStringLiteral("-")}, path);
    ASSERT_TRUE(run.finished);
    const QString html = QString::fromUtf8(run.output);
    EXPECT_TRUE(html.contains(QStringLiteral("<title>week.tap</title>"))) << html.toStdString();
    const QRegularExpression word(
        QString::fromLatin1("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>By</word>"));
    const QRegularExpressionMatch m = word.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    const double mm = 72.0 / 25.4; // points
    EXPECT_NEAR(m.captured(1).toDouble(), 25 * mm, 2.0);
    EXPECT_NEAR(m.captured(2).toDouble(), 30 * mm, 3.0);
}
