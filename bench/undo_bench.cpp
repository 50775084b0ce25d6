// Undo on a tape of a million lines, against a baseline pass that reads every line of the same
// tape, measured in the same run; and the memory a step keeps, for the common step (an amount
// committed at the end) and for an edit in the middle that rewrites the subtotals below it.
// Prints the times, the ratio and the bytes per step.
#include "ratio_reporter.h"

#include <malloc.h>

#include <cstdio>
#include <random>
#include <string>

#include "core/form.h"
#include "fake_platform.h"

namespace {

using vornel::Form;
using vornel::testing::FakePlatform;
using vornel::testing::typing;

constexpr long kLines = 1000000;

// A tape as the calculator writes it in mode "2": amount lines, a subtotal block after every
// thousand amounts, worked out by a recalculation; the tape is open, "+" pending.
void fillTape(Form& form)
{
    vornel::Tape& t = form.tape();
    std::mt19937_64 random(11);
    long amounts = 0;
    while (static_cast<long>(t.count()) < kLines) {
        const auto cents = static_cast<vornel::Amount>(random() % 1000000);
        ++amounts;
        t.append(vornel::FormatTapeLine('+', cents / 100, vornel::PrecisionMode::TwoDecimals));
        if (amounts % 1000 == 0) {
            t.append(vornel::kSubtotalRule);
            t.append("");
        }
    }
    form.RecalcTape();
    vornel::CalculatorState pending = form.calculator();
    pending.PendingOp = vornel::Operator::Plus;
    vornel::setCalculatorState(form, pending);
}

FakePlatform& platform()
{
    static FakePlatform p;
    return p;
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

double g_amountStepBytes = 0;
double g_editStepBytes = 0;

// 100 amounts committed, each a step, then 10 edits of a line in the middle.
void prepare()
{
    FakePlatform& p = platform();
    Form& form = *p.form;
    fillTape(form);
    const std::size_t before = heapInUse();
    for (int i = 0; i < 100; ++i)
        p.typeAll("12.5+");
    g_amountStepBytes = static_cast<double>(heapInUse() - before) / 100.0;
    const std::size_t beforeEdits = heapInUse();
    for (int i = 0; i < 10; ++i) {
        form.tape().select(kLines / 2 + i);
        p.showings.push_back(typing("7.25+"));
        form.EditButtonClick();
    }
    g_editStepBytes = static_cast<double>(heapInUse() - beforeEdits) / 10.0;
}

void baseline(benchmark::State& state)
{
    const vornel::Tape& tape = platform().form->tape();
    for (auto _ : state) {
        std::size_t bytes = 0;
        const long n = static_cast<long>(tape.count());
        for (long i = 0; i < n; ++i)
            bytes += tape.line(i).size();
        benchmark::DoNotOptimize(bytes);
    }
}

// One Undo of the last step (an edit in the middle), then its Redo, each iteration; the time
// is per command.
void undoAndRedo(benchmark::State& state)
{
    Form& form = *platform().form;
    for (auto _ : state) {
        form.Undo1Click();
        form.Redo1Click();
    }
    state.SetItemsProcessed(2 * state.iterations());
}

BENCHMARK(baseline)->Name("baseline_read_every_line")->Unit(benchmark::kMillisecond);
BENCHMARK(undoAndRedo)->Name("Undo_and_Redo")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return vornel::bench::runWithRatios(argc, argv, prepare, [](const auto& r) {
        r.printRatio("Undo+Redo / reading every line", "Undo_and_Redo", "baseline_read_every_line",
                     0.1);
        const double undo = r.time("Undo_and_Redo") / 2;
        if (undo >= 0)
            std::printf("Undo on %ld lines: %.3f ms (goal < 10 ms)\n", kLines, undo);
        std::printf("memory kept per step: %.0f bytes for an amount committed, %.0f bytes for "
                    "an edit in the middle\n",
                    g_amountStepBytes, g_editStepBytes);
        const vornel::UndoHistory& h = platform().form->history();
        std::printf("tape: %.1f MB; the history holds %zu steps in %.1f MB beside it (budget "
                    "%.0f MB)\n",
                    static_cast<double>(platform().form->tape().memoryUsed()) / 1e6,
                    h.undoDepth(), static_cast<double>(h.bytesKept()) / 1e6,
                    static_cast<double>(vornel::UndoHistory::kByteBudget) / 1e6);
    });
}
