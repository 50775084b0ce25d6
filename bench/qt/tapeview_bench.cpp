// The tape view with a tape of 1,000,000 lines under the offscreen platform. Each change of the
// tape is measured three ways: on a tape alone (the core's own work, no window), on the window's
// tape without painting (the core's work and the view's), and with the repaint that follows. The
// view's own work is the difference of the first two; the baseline of the repaints is one full
// repaint of the view, measured in the same run. Every benchmark sets up the tape it needs
// before its clock runs, so none depends on another having run first. Each is repeated and the
// medians are compared with the goals at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

#include "../ratio_reporter.h"
#include "app/mainwindow.h"
#include "app/tapeview.h"
#include "shown_window.h"

namespace {
constexpr long kLines = 1'000'000;
const std::string kLine = "              1,234.50 +";
constexpr int kRepetitions = 7;

using bench::window;

vornel::app::TapeView* view()
{
    return window()->tapeView();
}

// Paints what is due, as the event loop does after a handler.
void paintPending()
{
    QCoreApplication::processEvents();
}

// The tape holds exactly kLines lines, nothing is selected and the top line is `top` (the end
// when negative); the view has painted it.
void prepare(vornel::Tape& tape, long top = -1)
{
    if (tape.count() > static_cast<std::size_t>(kLines))
        tape.removeFrom(kLines);
    if (tape.count() < static_cast<std::size_t>(kLines)) {
        const std::vector<std::string_view> lines(kLines - tape.count(), kLine);
        tape.appendLines(lines);
    }
    tape.setTop(top < 0 ? kLines - 5 : top);
    paintPending();
}

void clearSelection(vornel::Tape& tape)
{
    if (tape.selected() >= 0) {
        const long i = tape.selected();
        tape.replace(i, tape.lineText(i)); // replacing the selected line leaves none selected
    }
}

vornel::Tape& windowTape()
{
    vornel::Tape& tape = window()->form().tape();
    clearSelection(tape);
    return tape;
}

// A tape without a window, of the window tape's view rows.
vornel::Tape& aloneTape()
{
    static vornel::Tape tape(view()->visibleRows());
    clearSelection(tape);
    return tape;
}

// Baseline: one repaint of the whole view, every row shown and the scroll bar, asked for as a
// change asks for it.
void BM_FullRepaint(benchmark::State& state)
{
    vornel::Tape& tape = windowTape();
    prepare(tape);
    for (auto _ : state) {
        view()->viewport()->update();
        view()->verticalScrollBar()->update();
        paintPending();
    }
}
BENCHMARK(BM_FullRepaint)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(kRepetitions);

// The painting of the whole view alone, into an image, without the platform's flush to the
// screen: what of a repaint is the view's and the style's.
void BM_FullPaintOnly(benchmark::State& state)
{
    vornel::Tape& tape = windowTape();
    prepare(tape);
    QImage image(view()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        view()->render(&image);
}
BENCHMARK(BM_FullPaintOnly)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(kRepetitions);

// A line appended with the newest line scrolled into view, as AddTapeLine does.
void appendScrolled(vornel::Tape& tape)
{
    tape.append(kLine);
    tape.setTop(static_cast<long>(tape.count()) - 5);
}

void BM_AppendTapeAlone(benchmark::State& state)
{
    vornel::Tape& tape = aloneTape();
    prepare(tape);
    for (auto _ : state)
        appendScrolled(tape);
}
BENCHMARK(BM_AppendTapeAlone)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500)
    ->Repetitions(kRepetitions);

void BM_AppendView(benchmark::State& state)
{
    vornel::Tape& tape = windowTape();
    prepare(tape);
    for (auto _ : state)
        appendScrolled(tape);
    paintPending();
}
BENCHMARK(BM_AppendView)->Unit(benchmark::kMicrosecond)->Iterations(500)->Repetitions(kRepetitions);

void BM_AppendViewRepainted(benchmark::State& state)
{
    vornel::Tape& tape = windowTape();
    prepare(tape);
    for (auto _ : state) {
        appendScrolled(tape);
        paintPending();
    }
}
BENCHMARK(BM_AppendViewRepainted)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(kRepetitions);

// A line inserted and one removed in the middle of the tape, as the editing commands do; the
// view shows the end of the tape, or (Shown) the lines around the change.
template <bool withView, bool repaint, bool shown> void insertInTheMiddle(benchmark::State& state)
{
    vornel::Tape& tape = withView ? windowTape() : aloneTape();
    prepare(tape, shown ? kLines / 2 - 5 : -1);
    for (auto _ : state) {
        tape.insert(kLines / 2, kLine);
        if (repaint)
            paintPending();
    }
    paintPending();
}
template <bool withView, bool repaint, bool shown> void removeInTheMiddle(benchmark::State& state)
{
    vornel::Tape& tape = withView ? windowTape() : aloneTape();
    prepare(tape, shown ? kLines / 2 - 5 : -1);
    for (auto _ : state) {
        tape.remove(kLines / 2);
        if (repaint)
            paintPending();
    }
    paintPending();
}
BENCHMARK(insertInTheMiddle<false, false, false>)
    ->Name("BM_InsertTapeAlone")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500)
    ->Repetitions(kRepetitions);
BENCHMARK(insertInTheMiddle<true, false, false>)
    ->Name("BM_InsertView")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500)
    ->Repetitions(kRepetitions);
BENCHMARK(insertInTheMiddle<true, true, false>)
    ->Name("BM_InsertViewRepainted")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(kRepetitions);
BENCHMARK(insertInTheMiddle<true, true, true>)
    ->Name("BM_InsertShownViewRepainted")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(kRepetitions);
BENCHMARK(removeInTheMiddle<false, false, false>)
    ->Name("BM_RemoveTapeAlone")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500)
    ->Repetitions(kRepetitions);
BENCHMARK(removeInTheMiddle<true, false, false>)
    ->Name("BM_RemoveView")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500)
    ->Repetitions(kRepetitions);
BENCHMARK(removeInTheMiddle<true, true, false>)
    ->Name("BM_RemoveViewRepainted")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(kRepetitions);
BENCHMARK(removeInTheMiddle<true, true, true>)
    ->Name("BM_RemoveShownViewRepainted")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(kRepetitions);

// A line far down selected and one near the top, by turns, each scrolled into view.
void BM_SelectFarLineRepainted(benchmark::State& state)
{
    vornel::Tape& tape = windowTape();
    prepare(tape);
    long i = 0;
    for (auto _ : state) {
        tape.select((i++ % 2) ? 10 : 900'000 + (i % 1000));
        paintPending();
    }
}
BENCHMARK(BM_SelectFarLineRepainted)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(kRepetitions);

// A tape file's lines appended to an empty tape at once, as a load does, with the newest line
// scrolled into view; against the same lines appended to a tape alone.
template <bool withView> void loadMillionLines(benchmark::State& state)
{
    vornel::Tape& tape = withView ? windowTape() : aloneTape();
    const std::vector<std::string_view> lines(kLines, kLine);
    for (auto _ : state) {
        state.PauseTiming();
        tape.clear();
        paintPending();
        state.ResumeTiming();
        tape.appendLines(lines);
        tape.setTop(kLines - 5);
        if (withView)
            paintPending();
    }
}
BENCHMARK(loadMillionLines<false>)
    ->Name("BM_LoadTapeAlone")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3)
    ->Repetitions(kRepetitions);
BENCHMARK(loadMillionLines<true>)
    ->Name("BM_LoadViewRepainted")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3)
    ->Repetitions(kRepetitions);

template <bool withView> void clearMillionLines(benchmark::State& state)
{
    vornel::Tape& tape = withView ? windowTape() : aloneTape();
    for (auto _ : state) {
        state.PauseTiming();
        prepare(tape);
        state.ResumeTiming();
        tape.clear();
        if (withView)
            paintPending();
    }
}
BENCHMARK(clearMillionLines<false>)
    ->Name("BM_ClearTapeAlone")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3)
    ->Repetitions(kRepetitions);
BENCHMARK(clearMillionLines<true>)
    ->Name("BM_ClearViewRepainted")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3)
    ->Repetitions(kRepetitions);

// Heap in use, the blocks that malloc maps on their own included: a view's arrays of a million
// rows would be that large.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap that a window with a loaded tape holds beyond an empty window, per line, less what the
// tape itself holds for its lines.
void BM_MemoryPerLine(benchmark::State& state)
{
    for (auto _ : state) {
        auto* mw = new vornel::app::MainWindow();
        mw->show();
        QCoreApplication::processEvents();
        const std::size_t empty = heapInUse();
        {
            const std::vector<std::string_view> lines(kLines, kLine);
            mw->form().tape().appendLines(lines);
        }
        mw->form().tape().setTop(kLines - 5);
        QCoreApplication::processEvents();
        const std::size_t loaded = heapInUse();
        const double perLine = (double(loaded) - double(empty)) / kLines;
        const double tapePerLine = double(mw->form().tape().memoryUsed()) / kLines;
        state.counters["heap_bytes_per_line"] = perLine;
        state.counters["tape_bytes_per_line"] = tapePerLine;
        state.counters["view_bytes_per_line"] = perLine - tapePerLine;
        delete mw;
    }
}
BENCHMARK(BM_MemoryPerLine)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

// Keeps every repetition's time per iteration, in microseconds, and the memory counters.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const double us = run.GetAdjustedRealTime() *
                              (run.time_unit == benchmark::kMillisecond ? 1000.0 : 1.0);
            m_times[run.run_name.function_name].push_back(us);
            for (const auto& [name, counter] : run.counters)
                m_counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median time per iteration in microseconds, or -1 when the benchmark did not run.
    double median(const std::string& name) const
    {
        const auto it = m_times.find(name);
        if (it == m_times.end() || it->second.empty())
            return -1;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double counter(const std::string& name) const
    {
        const auto it = m_counters.find(name);
        return it == m_counters.end() ? -1 : it->second;
    }

private:
    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, double> m_counters;
};

void printGoals(const MedianReporter& r)
{
    const double full = r.median("BM_FullRepaint");
    std::printf("\nmedians of %d repetitions; baseline: one full repaint of the view = %.1f us\n",
                kRepetitions, full);
    const auto change = [&](const char* what, const std::string& name, const char* repaintedName,
                            const char* shownName) {
        const double alone = r.median("BM_" + name + "TapeAlone");
        const double withView = r.median("BM_" + name + "View");
        const double repainted = r.median(repaintedName);
        if (alone < 0 || withView < 0 || repainted < 0)
            return;
        const double own = withView - alone;
        std::printf("%s: the view's own work %.1f us (the tape alone %.1f us), goal < 100 us: %s\n",
                    what, own, alone, own < 100 ? "met" : "NOT met");
        std::printf("%s: with the repaint %.1f us = %.2f of a full repaint, goal < 2000 us: %s\n",
                    what, repainted, repainted / full, repainted < 2000 ? "met" : "NOT met");
        const double shown = shownName ? r.median(shownName) : -1;
        if (shown >= 0)
            std::printf("%s among the rows shown: with the repaint %.1f us = %.2f of a full "
                        "repaint, goal < 2000 us: %s\n",
                        what, shown, shown / full, shown < 2000 ? "met" : "NOT met");
    };
    change("append a line, scrolled into view", "Append", "BM_AppendViewRepainted", nullptr);
    change("insert a line in the middle", "Insert", "BM_InsertViewRepainted",
           "BM_InsertShownViewRepainted");
    change("remove a line in the middle", "Remove", "BM_RemoveViewRepainted",
           "BM_RemoveShownViewRepainted");
    const auto against = [&](const char* what, const char* ours, const char* alone) {
        const double a = r.median(ours);
        const double b = r.median(alone);
        if (a >= 0 && b > 0)
            std::printf("%s: %.0f us with the view and its repaint, %.0f us on the tape alone, "
                        "ratio %.2f\n",
                        what, a, b, a / b);
    };
    against("load 1,000,000 lines", "BM_LoadViewRepainted", "BM_LoadTapeAlone");
    against("clear 1,000,000 lines", "BM_ClearViewRepainted", "BM_ClearTapeAlone");
    const double select = r.median("BM_SelectFarLineRepainted");
    if (select >= 0)
        std::printf("select a line far away, repainted: %.1f us = %.2f of a full repaint\n", select,
                    select / full);
    const double viewBytes = r.counter("view_bytes_per_line");
    if (viewBytes > -1)
        std::printf("heap the window holds per line beyond the tape's own: %.2f bytes\n",
                    viewBytes);
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return vornel::bench::runReporting<MedianReporter>(argc, argv, [] { window(); }, printGoals);
}
