// Speed of laying out a printed tape of a million lines, in one and in three columns, into an
// output held in memory, against the baseline of copying the same lines with their line ends
// into memory. Prints the ratios at the end.
#include "core/print_text.h"
#include "core/tape.h"

#include "ratio_reporter.h"

#include <string>

namespace {

constexpr int kLines = 1000000;

const vornel::Tape& bigTape()
{
    static const vornel::Tape tape = [] {
        vornel::Tape t;
        for (int i = 0; i < kLines; ++i) {
            const std::string amount = std::to_string(i) + ".50 +";
            t.append(std::string(24 - amount.size(), ' ') + amount);
        }
        return t;
    }();
    return tape;
}

void printedTape(benchmark::State& state)
{
    const vornel::Tape& tape = bigTape();
    const int columns = static_cast<int>(state.range(0));
    std::string out;
    for (auto _ : state) {
        out.clear();
        vornel::writePrintedTape(tape, columns, true, [&](std::string_view p) { out += p; });
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void copyBaseline(benchmark::State& state)
{
    const vornel::Tape& tape = bigTape();
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (long i = 0; i < kLines; ++i) {
            out += tape.line(i);
            out += "\r\n";
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(printedTape)->Name("writePrintedTape")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(copyBaseline)->Name("copy_lines")->Unit(benchmark::kMillisecond);

void printRatios(const vornel::bench::RatioReporter& r)
{
    r.printRatio("one column/copy", "writePrintedTape/1", "copy_lines", 2.0);
    // Column by column, each row reads lines far apart on the tape.
    r.printRatio("three columns/copy", "writePrintedTape/3", "copy_lines", 4.0);
}

} // namespace

int main(int argc, char** argv)
{
    return vornel::bench::runWithRatios(argc, argv, [] {}, printRatios);
}
