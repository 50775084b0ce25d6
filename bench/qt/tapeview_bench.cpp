// The tape view with a tape of 1,000,000 lines under the offscreen platform: a line appended
// with the newest line scrolled into view, a line far down selected, a line inserted and one
// removed in the middle (as the editing commands do), a whole tape loaded and one cleared, each
// with the repaint that follows; and the memory the window spends per line beyond the tape's
// own text.
#include <benchmark/benchmark.h>
#include <cstdio>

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
        if (!QTest::qWaitForWindowExposed(mw))
            std::fprintf(stderr, "the window was never shown\n");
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

void BM_InsertLineInTheMiddle(benchmark::State& state)
{
    vornel::Tape& tape = window()->form().tape();
    for (auto _ : state) {
        tape.insert(kLines / 2, kLine);
        settle();
    }
}
BENCHMARK(BM_InsertLineInTheMiddle)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Takes away the lines the insert benchmark added.
void BM_RemoveLineInTheMiddle(benchmark::State& state)
{
    vornel::Tape& tape = window()->form().tape();
    for (auto _ : state) {
        tape.remove(kLines / 2);
        settle();
    }
}
BENCHMARK(BM_RemoveLineInTheMiddle)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A tape file's lines appended to an empty tape at once, as a load does, with the newest line
// scrolled into view.
void BM_LoadMillionLines(benchmark::State& state)
{
    vornel::Tape& tape = window()->form().tape();
    const std::vector<std::string_view> lines(kLines, kLine);
    for (auto _ : state) {
        state.PauseTiming();
        tape.clear();
        settle();
        state.ResumeTiming();
        tape.appendLines(lines);
        tape.setTop(kLines - 5);
        settle();
    }
}
BENCHMARK(BM_LoadMillionLines)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ClearMillionLines(benchmark::State& state)
{
    vornel::Tape& tape = window()->form().tape();
    const std::vector<std::string_view> lines(kLines, kLine);
    for (auto _ : state) {
        state.PauseTiming();
        if (tape.empty()) {
            tape.appendLines(lines);
            tape.setTop(kLines - 5);
        }
        settle();
        state.ResumeTiming();
        tape.clear();
        settle();
    }
    tape.appendLines(lines);
    tape.setTop(kLines - 5);
    settle();
}
BENCHMARK(BM_ClearMillionLines)->Unit(benchmark::kMillisecond)->Iterations(5);

// Heap in use, the blocks that malloc maps on their own included: a view's arrays of a million
// rows are that large.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap that a window with a loaded tape holds beyond an empty window, per line, less the bytes
// of the lines' text.
void BM_MemoryPerLine(benchmark::State& state)
{
    for (auto _ : state) {
        auto* mw = new vornel::app::MainWindow();
        mw->show();
        QCoreApplication::processEvents();
        const std::size_t empty = heapInUse();
        std::vector<std::string_view> lines(kLines, kLine);
        mw->form().tape().appendLines(lines);
        lines = {};
        lines.shrink_to_fit();
        mw->form().tape().setTop(kLines - 5);
        QCoreApplication::processEvents();
        mw->tapeView()->viewport()->repaint();
        const std::size_t loaded = heapInUse();
        const double perLine = (double(loaded) - double(empty)) / kLines;
        state.counters["heap_bytes_per_line"] = perLine;
        state.counters["over_text_bytes_per_line"] = perLine - double(kLine.size());
        state.counters["tape_index_bytes_per_line"] =
            double(mw->form().tape().memoryUsed()) / kLines - double(kLine.size());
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
