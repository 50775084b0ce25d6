// Speed of printing one tape line of a million characters on the system printer's text device
// (a PDF file), which cuts it into printed lines at the page's width, against the baseline of
// printing the same characters already cut into lines of the page's width. Prints the ratio.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

#include <string>

#include "../ratio_reporter.h"
#include "app/textprinter.h"

namespace {

constexpr std::size_t kLength = 1000000;

const std::string& longLine()
{
    static const std::string line = [] {
        std::string l;
        for (int i = 0; l.size() < kLength; ++i)
            l += std::to_string(i) + ' ';
        l.resize(kLength);
        return l;
    }();
    return line;
}

void printPieces(const std::vector<std::string>& pieces)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("long.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    auto out = vornel::app::startTextDocument(printer);
    out->setFont("Courier", 10);
    for (const auto& p : pieces)
        out->write(p);
    out->close();
}

// The characters of a printed line on A4 at 10 points.
std::size_t charactersPerLine()
{
    static const std::size_t n = [] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setFullPage(false);
        const QFontMetrics m(vornel::app::printerFont("Courier", 10), &printer);
        return static_cast<std::size_t>(printer.width() / m.horizontalAdvance(QStringLiteral("0")));
    }();
    return n;
}

void longLinePrint(benchmark::State& state)
{
    const std::vector<std::string> pieces = {"By calculator\r\n\r\n", longLine() + "\r\n",
                                             "\r\nEnd of tape\r\n"};
    for (auto _ : state)
        printPieces(pieces);
    state.SetItemsProcessed(static_cast<long>(state.iterations() * kLength));
}

void cutLinesPrint(benchmark::State& state)
{
    std::vector<std::string> pieces = {"By calculator\r\n\r\n"};
    const std::size_t width = charactersPerLine();
    for (std::size_t i = 0; i < kLength; i += width)
        pieces.push_back(longLine().substr(i, width) + "\r\n");
    pieces.push_back("\r\nEnd of tape\r\n");
    for (auto _ : state)
        printPieces(pieces);
    state.SetItemsProcessed(static_cast<long>(state.iterations() * kLength));
}

BENCHMARK(longLinePrint)->Name("long_line")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(cutLinesPrint)->Name("cut_lines")->Unit(benchmark::kMillisecond)->Iterations(3);

void printRatios(const vornel::bench::RatioReporter& r)
{
    // The cutting measures a few windows of each printed line's width.
    r.printRatio("long line/cut lines", "long_line/iterations:3", "cut_lines/iterations:3", 3.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return vornel::bench::runWithRatios(argc, argv, [] { charactersPerLine(); }, printRatios);
}
