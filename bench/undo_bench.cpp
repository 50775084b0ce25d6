// The calculator's commands with their undo step, and Undo and Redo of each, on tapes of 10
// thousand to 10 million lines: committing an amount, a subtotal, a total, "C", and an Edit in
// the middle of the tape. Each should cost what it changes, the same at every size. Every
// command is measured with cold caches (a buffer larger than the last-level cache is written
// before each), against a baseline measured in the same run with the same cold caches: the bare
// change of the tape, one line appended. Prints each command's time at every size, its ratio to
// the baseline, and its growth from each size to the next; and the memory that the undo step
// of an Edit in the middle keeps, against the old text of the lines it changed.
#include "ratio_reporter.h"

#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "by_turns.h"
#include "calculator_hook.h"
#include "core/form.h"
#include "fake_platform.h"

namespace {

using vornel::Form;
using vornel::Tape;
using vornel::bench::middleAmountLine;
using vornel::testing::FakePlatform;
using vornel::testing::typing;

// Each benchmark runs five times this many iterations, and tells the median of the five.
constexpr int kIterations = 30;

// A tape as the calculator writes it in mode "2": amount lines, a subtotal block after every
// thousand amounts, worked out by a recalculation; the tape is open, "+" pending.
void fillTape(Form& form, long lines)
{
    Tape& t = form.tape();
    std::mt19937_64 random(11);
    long amounts = 0;
    while (static_cast<long>(t.count()) < lines) {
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

FakePlatform& platform(long lines)
{
    static std::map<long, std::unique_ptr<FakePlatform>> platforms;
    std::unique_ptr<FakePlatform>& p = platforms[lines];
    if (!p) {
        p = std::make_unique<FakePlatform>();
        fillTape(*p->form, lines);
    }
    return *p;
}

// Writes a buffer twice the size of the last-level cache, so that what a command reads next
// comes from memory.
void coolCaches()
{
    static std::vector<char> buffer(64 << 20);
    static char round = 0;
    ++round;
    for (std::size_t i = 0; i < buffer.size(); i += 64)
        buffer[i] = round;
    benchmark::DoNotOptimize(buffer.data());
}

// A command of the calculator: `prepare` sets it up with the clock stopped, `command` is timed.
struct Command {
    std::function<void(FakePlatform&)> prepare;
    std::function<void(FakePlatform&)> command;
};

const std::map<std::string, Command>& commands()
{
    static const std::map<std::string, Command> all = {
        {"Commit_amount",
         {[](FakePlatform& p) { p.typeAll("12.5"); }, [](FakePlatform& p) { p.type('+'); }}},
        {"Subtotal",
         {[](FakePlatform& p) { p.typeAll("7.25"); },
          [](FakePlatform& p) { p.form->btnEqualsClick(); }}},
        {"Total",
         {[](FakePlatform& p) { p.typeAll("3"); },
          [](FakePlatform& p) { p.form->ItogButtonClick(); }}},
        {"C",
         {[](FakePlatform& p) { p.typeAll("5"); },
          [](FakePlatform& p) { p.form->btnClearClick(); }}},
        {"Edit_middle",
         {[](FakePlatform& p) {
              p.form->tape().select(middleAmountLine(p.form->tape()));
              p.showings.push_back(typing("7.25+"));
          },
          [](FakePlatform& p) { p.form->EditButtonClick(); }}},
    };
    return all;
}

// Which part of a command's round is timed: the command, its Undo or its Redo. Each round
// leaves the tape as it was: the command, Undo, Redo and Undo again.
enum class Timed { Command, Undo, Redo };

void measure(benchmark::State& state, const std::string& name, Timed timed)
{
    FakePlatform& p = platform(state.range(0));
    Form& form = *p.form;
    const Command& c = commands().at(name);
    const auto phase = [&](Timed which, const std::function<void()>& run) {
        if (which == timed) {
            coolCaches();
            state.ResumeTiming();
            run();
            state.PauseTiming();
        } else {
            run();
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        c.prepare(p);
        const std::size_t depth = form.history().undoDepth();
        phase(Timed::Command, [&] { c.command(p); });
        if (form.history().undoDepth() != depth + 1) {
            state.SkipWithError("the command made no undo step");
            break;
        }
        phase(Timed::Undo, [&] { form.Undo1Click(); });
        phase(Timed::Redo, [&] { form.Redo1Click(); });
        form.Undo1Click();
        p.entry.setText("");
        state.ResumeTiming();
    }
}

// The bare change: one line appended to the tape, then removed with the clock stopped.
void baseline(benchmark::State& state)
{
    Tape& t = platform(state.range(0)).form->tape();
    const std::string line = vornel::FormatTapeLine('+', 12.5L, vornel::PrecisionMode::TwoDecimals);
    for (auto _ : state) {
        state.PauseTiming();
        coolCaches();
        state.ResumeTiming();
        t.append(line);
        state.PauseTiming();
        t.removeFrom(static_cast<long>(t.count()) - 1);
        state.ResumeTiming();
    }
}

void registerAll()
{
    const auto sized = [](benchmark::internal::Benchmark* b) {
        for (long lines : vornel::bench::kTapeSizes)
            b->Arg(lines);
        b->Unit(benchmark::kMicrosecond)
            ->Iterations(kIterations)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    sized(benchmark::RegisterBenchmark("baseline_append_a_line", baseline));
    for (const auto& [name, command] : commands()) {
        const std::string n = name;
        sized(benchmark::RegisterBenchmark(
            n.c_str(), [n](benchmark::State& s) { measure(s, n, Timed::Command); }));
        sized(benchmark::RegisterBenchmark(
            ("Undo_" + n).c_str(), [n](benchmark::State& s) { measure(s, n, Timed::Undo); }));
        sized(benchmark::RegisterBenchmark(
            ("Redo_" + n).c_str(), [n](benchmark::State& s) { measure(s, n, Timed::Redo); }));
    }
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// What the undo step of an Edit in the middle keeps at each size, by the heap and by the
// history's count, against the old text of the lines the Edit changed; measured before the
// benchmarks run, while nothing can be redone that a new step would free.
std::string g_editMemory;

void measureEditMemory()
{
    char buffer[400];
    double previous = -1;
    for (long lines : vornel::bench::kTapeSizes) {
        FakePlatform& p = platform(lines);
        Form& form = *p.form;
        commands().at("Edit_middle").prepare(p);
        // The lines the Edit may change: the line edited and the subtotal lines below it.
        const Tape& t = form.tape();
        std::vector<std::pair<long, std::string>> old;
        for (long i = t.selected(); i < static_cast<long>(t.count()); ++i)
            if (i == t.selected() || vornel::isSubtotalRule(t.line(i - 1)))
                old.emplace_back(i, t.line(i));
        const std::size_t heap = heapInUse();
        const std::size_t kept = form.history().bytesKept();
        form.EditButtonClick();
        const double heapBytes = static_cast<double>(heapInUse() - heap);
        const double keptBytes = static_cast<double>(form.history().bytesKept() - kept);
        std::size_t changedText = 0;
        std::size_t changedLines = 0;
        for (const auto& [i, text] : old)
            if (t.line(i) != text) {
                changedText += text.size();
                ++changedLines;
            }
        std::snprintf(buffer, sizeof buffer,
                      "  %5s: %8.1f KB by the heap, %8.1f KB counted; %zu lines changed, their "
                      "old text %.1f KB: %.2f x the text",
                      vornel::bench::RatioReporter::sizeName(lines).c_str(), heapBytes / 1024,
                      keptBytes / 1024, changedLines, static_cast<double>(changedText) / 1024,
                      heapBytes / static_cast<double>(changedText));
        g_editMemory += buffer;
        if (previous > 0) {
            std::snprintf(buffer, sizeof buffer, " (x%.2f)", heapBytes / previous);
            g_editMemory += buffer;
        }
        g_editMemory += "\n";
        previous = heapBytes;
        form.Undo1Click();
    }
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    return vornel::bench::runWithRatios(
        argc, argv,
        [] {
            for (long lines : vornel::bench::kTapeSizes)
                platform(lines);
            measureEditMemory();
        },
        [](const vornel::bench::RatioReporter& r) {
            std::printf("\ntimes in microseconds with cold caches; x base: against appending a "
                        "line; (xG): growth from the size before, 10 x fewer lines\n");
            r.printGrowth("baseline_append_a_line", "", vornel::bench::kTapeSizes, "us");
            for (const auto& [name, command] : commands())
                for (const std::string& n : {name, "Undo_" + name, "Redo_" + name})
                    r.printGrowth(n, "baseline_append_a_line", vornel::bench::kTapeSizes, "us");
            std::printf("\nmemory kept by the undo step of an Edit in the middle (subtotal every "
                        "1,000 lines; goal <= 64 KB at 1M):\n%s",
                        g_editMemory.c_str());
        });
}
