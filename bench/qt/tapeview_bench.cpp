// The tape view with a tape of 1,000,000 lines under the offscreen platform: a line appended
// with the newest line scrolled into view, and a line far down selected, each with the repaint
// that follows; and the memory the window spends per line beyond the tape's own text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <malloc.h>

#include "app/mainwindow.h"
#include "app/tapeview.h"

namespace {
constexpr long kLines = 1'000'000;
const std::string kLine = "              1,234.50 +";

vornel::app::MainWindow* window()
{
    static vornel::app::MainWindow* w = [] {
        auto* mw = new vornel::app::MainWindow();
        mw->show();
        QTest::qWaitForWindowExposed(mw);
        std::vector<std::string_view> lines(kLines, kLine);
        mw->form().tape().appendLines(lines);
        mw->form().tape().setTop(kLines - 5);
        QCoreApplication::processEvents();
        return mw;
    }();
    return w;
}

void settle()
{
    QCoreApplication::processEvents();
    window()->tapeView()->viewport()->repaint();
}

void BM_AppendLineScrolledIntoView(benchmark::State& state)
{
    vornel::Form& form = window()->form();
    for (auto _ : state) {
        form.AddTapeLine('+', 1234.5L);
        settle();
    }
    state.counters["lines"] = static_cast<double>(form.tape().count());
}
BENCHMARK(BM_AppendLineScrolledIntoView)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_SelectLineFarDown(benchmark::State& state)
{
    vornel::Form& form = window()->form();
    long i = 0;
    for (auto _ : state) {
        form.selectTapeLine((i++ % 2) ? 10 : 900'000 + (i % 1000));
        settle();
    }
}
BENCHMARK(BM_SelectLineFarDown)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Heap that a window with a loaded tape holds beyond an empty window, per line, less the bytes
// of the lines' text.
void BM_MemoryPerLine(benchmark::State& state)
{
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto* mw = new vornel::app::MainWindow();
        mw->show();
        QCoreApplication::processEvents();
        const std::size_t empty = mallinfo2().uordblks;
        std::vector<std::string_view> lines(kLines, kLine);
        mw->form().tape().appendLines(lines);
        lines = {};
        lines.shrink_to_fit();
        mw->form().tape().setTop(kLines - 5);
        QCoreApplication::processEvents();
        mw->tapeView()->viewport()->repaint();
        const std::size_t loaded = mallinfo2().uordblks;
        const double perLine = (double(loaded) - double(empty)) / kLines;
        state.counters["heap_bytes_per_line"] = perLine;
        state.counters["over_text_bytes_per_line"] = perLine - double(kLine.size());
        state.counters["tape_index_bytes_per_line"] =
            double(mw->form().tape().memoryUsed()) / kLines - double(kLine.size());
        (void)before;
        delete mw;
    }
}
BENCHMARK(BM_MemoryPerLine)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
