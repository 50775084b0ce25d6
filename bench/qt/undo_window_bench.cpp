// Undo and Redo in the real window on a tape of 1,000,000 lines, under the offscreen platform:
// the core puts the tape back and the view follows it (its rows, selection and top line), then
// repaints. The baseline is one full repaint of the tape view, measured in the same run.
#include "../ratio_reporter.h"

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/tapeview.h"
#include "shown_window.h"

namespace {

constexpr long kLines = 1'000'000;

using bench::window;

// A million lines, then an amount committed through the form: the step to undo.
void prepare()
{
    vornel::Form& form = window()->form();
    const std::string line = "              1,234.50 +";
    const std::vector<std::string_view> lines(kLines, line);
    form.tape().appendLines(lines);
    form.tape().setTop(kLines);
    window()->setText("12.5");
    form.EnterOperator(vornel::Operator::Plus);
    QCoreApplication::processEvents();
}

void fullRepaint(benchmark::State& state)
{
    QWidget* viewport = window()->tapeView()->viewport();
    for (auto _ : state)
        viewport->repaint();
}

void undoAndRedo(benchmark::State& state)
{
    vornel::Form& form = window()->form();
    for (auto _ : state) {
        form.Undo1Click();
        QCoreApplication::processEvents();
        form.Redo1Click();
        QCoreApplication::processEvents();
    }
}

BENCHMARK(fullRepaint)->Name("baseline_full_repaint")->Unit(benchmark::kMillisecond);
BENCHMARK(undoAndRedo)->Name("window_Undo_and_Redo")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return vornel::bench::runWithRatios(argc, argv, prepare, [](const auto& r) {
        r.printRatio("window Undo+Redo / full repaint", "window_Undo_and_Redo",
                     "baseline_full_repaint", 20);
        const double t = r.time("window_Undo_and_Redo") / 2;
        if (t >= 0)
            std::printf("Undo in the window on %ld lines, repaint included: %.3f ms (goal < 10 "
                        "ms)\n",
                        kLines, t);
    });
}
