// Speed of the tape editing commands in the modes "0", "2" and "F", each through the command
// with its recalculation and its undo step. An Edit in the middle runs on tapes of 10 thousand
// to 10 million lines; the other commands on a million. Each is set against a baseline measured
// in the same run that a command's walk cannot beat: a plain pass over the facts of the same
// lines (from the top for a walk from the top, from the middle for a command in the middle) that
// sums their amounts, with no rounding, no checks and nothing written. Prints each command's
// time against its goal, its ratio to the baseline, and how an Edit grows with the tape.
//
// Every command is undone with the clock stopped, so that each iteration finds the tape as the
// one before it did; the tape a benchmark works on has been walked in its mode, as it is once
// a command in that mode has recalculated it. A switch of the mode followed by an Edit finds the
// tape walked in another mode, as a user who has worked in one mode and then switches does.
#include "ratio_reporter.h"

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calculator_hook.h"
#include "core/form.h"
#include "core/line_facts.h"
#include "fake_platform.h"

namespace {

using vornel::Form;
using vornel::Tape;
using vornel::testing::FakePlatform;
using vornel::testing::typing;

constexpr long kLines = 1000000;
// A subtotal block after every this many amount lines.
constexpr long kBlockEvery = 1000;

// A closed tape as the calculator writes it in mode "2": amount lines with "+" and "-", a
// subtotal block now and then (its line above carrying "+"), and the total block at the end.
// The subtotal and total lines are worked out by the first recalculation in each mode.
const Tape& bigTape(long lines)
{
    static std::map<long, Tape> tapes;
    auto it = tapes.find(lines);
    if (it != tapes.end())
        return it->second;
    Tape& t = tapes[lines];
    std::mt19937_64 random(7);
    long amounts = 0;
    while (static_cast<long>(t.count()) < lines - 3) {
        const auto cents = static_cast<vornel::Amount>(random() % 1000000);
        ++amounts;
        const bool ruleNext = amounts % kBlockEvery == 0;
        const char mark = ruleNext || random() % 3 != 0 ? '+' : '-';
        t.append(vornel::FormatTapeLine(mark, cents / 100, vornel::PrecisionMode::TwoDecimals));
        if (ruleNext && static_cast<long>(t.count()) < lines - 5) {
            t.append(vornel::kSubtotalRule);
            t.append("");
        }
    }
    t.append(vornel::kTotalRule);
    t.append("");
    t.append(vornel::kTotalRule);
    return t;
}

// A form holding the big tape of a size, closed as the calculator leaves it, walked in a mode.
struct Bench {
    FakePlatform platform;
    Form& form = *platform.form;

    Bench(long lines, vornel::PrecisionMode mode)
    {
        form.tape() = bigTape(lines);
        form.clickPrecision(mode);
        form.RecalcTape();
        vornel::CalculatorState closed = form.calculator();
        closed.TapeClosed = true;
        closed.PendingOp = vornel::Operator::Plus;
        vornel::setCalculatorState(form, closed);
    }
    long count() const { return static_cast<long>(form.tape().count()); }
    // An amount line near the middle.
    long middle() const
    {
        long i = count() / 2;
        while (!vornel::hasOperatorMark(form.tape().line(i)) ||
               vornel::isSubtotalRule(form.tape().line(i)))
            ++i;
        return i;
    }
};

// The bench of a size and mode, kept while the benchmarks of that size and mode run one after
// the other.
Bench& bench(long lines, vornel::PrecisionMode mode)
{
    static std::unique_ptr<Bench> kept;
    static std::pair<long, vornel::PrecisionMode> key;
    if (!kept || key != std::pair{lines, mode}) {
        kept.reset();
        kept = std::make_unique<Bench>(lines, mode);
        key = {lines, mode};
    }
    return *kept;
}

// The plain pass over the facts of the lines from `from` on, up to the total rule: the sum of
// their amounts in 64-bit cents, and in "F" the sum of the amounts that are no whole cents in
// 80 bits.
template <vornel::PrecisionMode Mode> void factsPass(benchmark::State& state, bool fromMiddle)
{
    using namespace vornel::facts;
    Bench& b = bench(state.range(0), Mode);
    const Tape& t = b.form.tape();
    const std::size_t from = fromMiddle ? static_cast<std::size_t>(b.middle()) : 0;
    const std::size_t first = t.blockOf(from);
    const std::size_t skip =
        recordOffset(t.blockFacts(first).records, from - t.blockFacts(first).first);
    for (auto _ : state) {
        std::int64_t cents = 0;
        vornel::Amount sum = 0;
        for (std::size_t block = first; block < t.blockCount(); ++block) {
            const std::string_view records = t.blockFacts(block).records;
            const char* record = records.data() + (block == first ? skip : 0);
            const char* const end = records.data() + records.size();
            while (record < end) {
                const auto head = static_cast<unsigned char>(*record);
                // The amounts of most lines: a run of three-byte cents.
                if (kindOf(head) == Cents24) {
                    cents += cents24(record + 1);
                    record += 4;
                    continue;
                }
                if (kindOf(head) >= Cents32 && kindOf(head) <= Cents64)
                    cents += recordCents(record);
                else if (Mode == vornel::PrecisionMode::Floating && kindOf(head) == Value)
                    sum += recordValue(record);
                record += recordSize(head);
            }
        }
        benchmark::DoNotOptimize(cents);
        benchmark::DoNotOptimize(sum);
    }
}
template <vornel::PrecisionMode Mode> void baselineFromTop(benchmark::State& state)
{
    factsPass<Mode>(state, false);
}
template <vornel::PrecisionMode Mode> void baselineFromMiddle(benchmark::State& state)
{
    factsPass<Mode>(state, true);
}

// Runs `command` each iteration; `prepare` selects the line and queues the dialog's answer while
// the clock is stopped. A command that made an undo step is undone with the clock stopped.
template <vornel::PrecisionMode Mode, typename Prepare, typename Command>
void run(benchmark::State& state, Prepare prepare, Command command)
{
    Bench& b = bench(state.range(0), Mode);
    for (auto _ : state) {
        state.PauseTiming();
        prepare(b);
        const std::size_t depth = b.form.history().undoDepth();
        state.ResumeTiming();
        command(b.form);
        state.PauseTiming();
        if (b.form.history().undoDepth() > depth)
            b.form.Undo1Click();
        state.ResumeTiming();
    }
}

// A recalculation from the top: the walk's points are dropped first.
template <vornel::PrecisionMode Mode> void recalcTape(benchmark::State& state)
{
    run<Mode>(
        state, [](Bench& b) { b.form.tape().walkPoints().points.clear(); },
        [](Form& f) { f.RecalcTape(); });
}

// An Edit of a line near the middle, its dialog answered "12.5*".
void prepareEditMiddle(Bench& b)
{
    b.form.tape().select(b.middle());
    b.platform.showings.push_back(typing("12.5*"));
}
void clickEdit(Form& f)
{
    f.EditButtonClick();
}

template <vornel::PrecisionMode Mode> void editMiddle(benchmark::State& state)
{
    run<Mode>(state, prepareEditMiddle, clickEdit);
}

// The mode a switch to `Mode` comes from: the tape has been walked there, so that the walk's
// points are of that mode.
template <vornel::PrecisionMode Mode> constexpr vornel::PrecisionMode switchedFrom()
{
    return Mode == vornel::PrecisionMode::TwoDecimals ? vornel::PrecisionMode::Floating
                                                      : vornel::PrecisionMode::TwoDecimals;
}

// Runs `command` right after a switch to `Mode` (both timed, each its own undo step), on the
// tape walked in the mode before; both steps are undone and the tape walked again in that mode
// with the clock stopped, so that each iteration finds its points as the one before did.
template <vornel::PrecisionMode Mode, typename Prepare, typename Command>
void runAfterSwitch(benchmark::State& state, Prepare prepare, Command command)
{
    constexpr vornel::PrecisionMode from = switchedFrom<Mode>();
    Bench& b = bench(state.range(0), from);
    for (auto _ : state) {
        state.PauseTiming();
        b.form.RecalcTape();
        prepare(b);
        const std::size_t depth = b.form.history().undoDepth();
        state.ResumeTiming();
        b.form.clickPrecision(Mode);
        command(b.form);
        state.PauseTiming();
        while (b.form.history().undoDepth() > depth)
            b.form.Undo1Click();
        state.ResumeTiming();
    }
    if (b.form.precisionMode() != from)
        state.SkipWithError("the switch was not undone");
}

// The switch alone: it walks nothing.
template <vornel::PrecisionMode Mode> void precisionSwitch(benchmark::State& state)
{
    runAfterSwitch<Mode>(state, [](Bench&) {}, [](Form&) {});
}

// An Edit in the middle right after the switch: its recalculation is the first in the new mode,
// a walk from the top that rewrites every subtotal line in the new mode's form.
template <vornel::PrecisionMode Mode> void switchThenEditMiddle(benchmark::State& state)
{
    runAfterSwitch<Mode>(state, prepareEditMiddle, clickEdit);
}

template <vornel::PrecisionMode Mode> void insertMiddle(benchmark::State& state)
{
    run<Mode>(
        state,
        [](Bench& b) {
            b.form.tape().select(b.middle());
            b.platform.showings.push_back(typing("12.5\r"));
        },
        [](Form& f) { f.InsertButtonClick(); });
}

template <vornel::PrecisionMode Mode> void deleteAmountLine(benchmark::State& state)
{
    run<Mode>(
        state, [](Bench& b) { b.form.tape().select(b.middle()); },
        [](Form& f) { f.DelButtonClick(); });
}

template <vornel::PrecisionMode Mode> void deleteSubtotalLine(benchmark::State& state)
{
    run<Mode>(
        state,
        [](Bench& b) {
            long i = b.middle();
            while (!vornel::isSubtotalLine(b.form.tape().line(i)))
                ++i;
            b.form.tape().select(i);
        },
        [](Form& f) { f.DelButtonClick(); });
}

template <vornel::PrecisionMode Mode> void deleteTotalLine(benchmark::State& state)
{
    run<Mode>(
        state, [](Bench& b) { b.form.tape().select(b.count() - 2); },
        [](Form& f) { f.DelButtonClick(); });
}

template <vornel::PrecisionMode Mode> void rewindFromClosingRule(benchmark::State& state)
{
    run<Mode>(
        state, [](Bench& b) { b.form.tape().select(b.count() - 1); },
        [](Form& f) { f.RewindButtonClick(); });
}

// Cuts the tape to its first line: nearly every line deleted.
void rewindToFirstLine(benchmark::State& state)
{
    run<vornel::PrecisionMode::TwoDecimals>(
        state, [](Bench& b) { b.form.tape().select(0); }, [](Form& f) { f.RewindButtonClick(); });
}

void clearTape(benchmark::State& state)
{
    run<vornel::PrecisionMode::TwoDecimals>(
        state, [](Bench&) {}, [](Form& f) { f.ClearTapeButtonClick(); });
}

// An amount that no line shows: every line is examined.
void searchNotFound(benchmark::State& state)
{
    run<vornel::PrecisionMode::TwoDecimals>(
        state, [](Bench& b) { b.platform.showings.push_back(typing("123456789\r")); },
        [](Form& f) { f.Search1Click(); });
}

void searchAgainNotFound(benchmark::State& state)
{
    run<vornel::PrecisionMode::TwoDecimals>(
        state, [](Bench& b) { b.platform.editForm().setText("123456789"); },
        [](Form& f) { f.Searchagain1Click(); });
}

void atSizes(benchmark::internal::Benchmark* b)
{
    for (long lines : vornel::bench::kTapeSizes)
        b->Arg(lines);
}

// Each command in the modes "0", "2" and "F", at the sizes `sizes` gives.
#define EDITING_BENCHMARK(function, name, sizes)                                                   \
    BENCHMARK(function<vornel::PrecisionMode::Whole>)                                              \
        ->Name(name "_mode_0")                                                                     \
        ->sizes->Unit(benchmark::kMillisecond);                                                    \
    BENCHMARK(function<vornel::PrecisionMode::TwoDecimals>)                                        \
        ->Name(name "_mode_2")                                                                     \
        ->sizes->Unit(benchmark::kMillisecond);                                                    \
    BENCHMARK(function<vornel::PrecisionMode::Floating>)                                           \
        ->Name(name "_mode_F")                                                                     \
        ->sizes->Unit(benchmark::kMillisecond)

EDITING_BENCHMARK(baselineFromMiddle, "baseline_pass_from_middle", Apply(atSizes));
EDITING_BENCHMARK(editMiddle, "Edit", Apply(atSizes));
EDITING_BENCHMARK(baselineFromTop, "baseline_pass_from_top", Apply(atSizes));
EDITING_BENCHMARK(switchThenEditMiddle, "Switch_then_Edit", Apply(atSizes));
EDITING_BENCHMARK(precisionSwitch, "Precision_switch", Apply(atSizes));
EDITING_BENCHMARK(recalcTape, "RecalcTape", Arg(kLines));
EDITING_BENCHMARK(insertMiddle, "Insert", Arg(kLines));
EDITING_BENCHMARK(deleteAmountLine, "Delete_amount_line", Arg(kLines));
EDITING_BENCHMARK(deleteSubtotalLine, "Delete_subtotal_line", Arg(kLines));
EDITING_BENCHMARK(deleteTotalLine, "Delete_total_line", Arg(kLines));
EDITING_BENCHMARK(rewindFromClosingRule, "Rewind_closing_rule", Arg(kLines));
BENCHMARK(rewindToFirstLine)->Name("Rewind_first_line")->Arg(kLines)->Unit(benchmark::kMillisecond);
BENCHMARK(clearTape)->Name("ClearTape")->Arg(kLines)->Unit(benchmark::kMillisecond);
BENCHMARK(searchNotFound)->Name("Search")->Arg(kLines)->Unit(benchmark::kMillisecond);
BENCHMARK(searchAgainNotFound)->Name("Search_again")->Arg(kLines)->Unit(benchmark::kMillisecond);

// Each command's time against its goal (10 ms in the modes "0" and "2", 15 ms in "F", for the
// commands that recalculate the tape) and its ratio to the baseline of its mode that walks the
// same lines; an Edit's growth with the tape.
void printRatios(const vornel::bench::RatioReporter& r)
{
    const Tape& tape = bigTape(kLines);
    std::size_t text = 0;
    for (long i = 0; i < static_cast<long>(tape.count()); ++i)
        text += tape.line(i).size();
    std::printf("\n%ld lines; the tape holds %.1f bytes a line over their text (goal <= 100)\n",
                kLines, double(tape.memoryUsed() - text) / double(tape.count()));
    std::string size(1, '/');
    size += std::to_string(kLines);
    for (const std::string& name : r.names()) {
        if (name.rfind("baseline_", 0) == 0 || name.rfind(size) + size.size() != name.size())
            continue;
        const double ms = r.time(name);
        const std::size_t modeAt = name.rfind("_mode_");
        std::printf("%-36s %7.2f ms", name.c_str(), ms);
        if (modeAt != std::string::npos) {
            const std::string mode = name.substr(modeAt, 7);
            std::printf(" (goal <= %s ms)", mode == "_mode_F" ? "15" : "10");
            const bool fromTop =
                name.rfind("RecalcTape", 0) == 0 || name.rfind("Switch_then", 0) == 0;
            const std::string base =
                (fromTop ? "baseline_pass_from_top" : "baseline_pass_from_middle") + mode + size;
            if (const double b = r.time(base); b > 0 && name.rfind("Delete_total", 0) != 0 &&
                                               name.rfind("Rewind", 0) != 0 &&
                                               name.rfind("Precision_switch", 0) != 0)
                std::printf("  %.2f x the pass of %.2f ms", ms / b, b);
        }
        std::printf("\n");
    }
    std::printf("\nEdit in the middle by size, in ms; x base: against the pass from the middle; "
                "(xG): growth from the size before, 10 x fewer lines\n");
    for (const char* mode : {"_mode_0", "_mode_2", "_mode_F"}) {
        r.printGrowth(std::string("baseline_pass_from_middle") + mode, "",
                      vornel::bench::kTapeSizes, "ms");
        r.printGrowth(std::string("Edit") + mode, std::string("baseline_pass_from_middle") + mode,
                      vornel::bench::kTapeSizes, "ms");
    }
    std::printf("\nA switch of the mode, then an Edit in the middle (its walk is one from the top, "
                "the first in the new mode), by size, in ms; x base: against the pass from the "
                "top; the switch alone\n");
    for (const char* mode : {"_mode_0", "_mode_2", "_mode_F"}) {
        r.printGrowth(std::string("baseline_pass_from_top") + mode, "", vornel::bench::kTapeSizes,
                      "ms");
        r.printGrowth(std::string("Switch_then_Edit") + mode,
                      std::string("baseline_pass_from_top") + mode, vornel::bench::kTapeSizes,
                      "ms");
        r.printGrowth(std::string("Precision_switch") + mode, "", vornel::bench::kTapeSizes, "ms");
    }
}

} // namespace

int main(int argc, char** argv)
{
    return vornel::bench::runWithRatios(argc, argv, [] {}, printRatios);
}
