// Speed of the tape editing commands on a tape of a million lines in the modes "0", "2" and "F",
// each against a baseline measured in the same run that does the arithmetic of the same walk:
// ApplyOperation of each line's operator and amount, taken from an array where the amounts stand
// parsed. Prints each command's time against its goal and its ratio to the baseline of its mode;
// every benchmark builds its own state, so that any of them runs alone.
#include "ratio_reporter.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/form.h"
#include "core/number/operation.h"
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
// The subtotal and total lines are worked out by a first recalculation.
const Tape& bigTape()
{
    static const Tape tape = [] {
        FakePlatform platform;
        Form& form = *platform.form;
        Tape& t = form.tape();
        std::mt19937_64 random(7);
        long amounts = 0;
        while (static_cast<long>(t.count()) < kLines - 3) {
            const auto cents = static_cast<vornel::Amount>(random() % 1000000);
            ++amounts;
            const bool ruleNext = amounts % kBlockEvery == 0;
            const char mark = ruleNext || random() % 3 != 0 ? '+' : '-';
            t.append(vornel::FormatTapeLine(mark, cents / 100, vornel::PrecisionMode::TwoDecimals));
            if (ruleNext && static_cast<long>(t.count()) < kLines - 5) {
                t.append(vornel::kSubtotalRule);
                t.append("");
            }
        }
        t.append(vornel::kTotalRule);
        t.append("");
        t.append(vornel::kTotalRule);
        form.RecalcTape();
        return t;
    }();
    return tape;
}

// A form holding a fresh copy of the big tape, closed as the calculator leaves it.
struct Bench {
    FakePlatform platform;
    Form& form = *platform.form;

    Bench() { reset(); }
    void reset()
    {
        form.tape() = bigTape();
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

// The operator in effect and the amount of each step of the big tape's walk, up to its total
// rule: a subtotal rule is the amount 0 and its line is stepped over.
struct Step {
    vornel::Operator op;
    vornel::Amount x;
};
const std::vector<Step>& bigTapeSteps()
{
    static const std::vector<Step> steps = [] {
        const Tape& t = bigTape();
        std::vector<Step> out;
        vornel::Operator op = vornel::Operator::Plus;
        for (long i = 0; i < static_cast<long>(t.count()); ++i) {
            std::string_view line = t.line(i);
            if (vornel::isTotalRule(line))
                break;
            if (vornel::isSubtotalRule(line)) {
                out.push_back({op, 0});
                op = vornel::Operator::Plus;
                ++i;
                continue;
            }
            out.push_back({op, vornel::ParseAmount(
                                   vornel::PlainAmountText(line.substr(0, line.size() - 1)))});
            op = vornel::operatorOfMark(line.back());
        }
        return out;
    }();
    return steps;
}

// The arithmetic of RecalcTape's walk in the mode, with nothing to read or write.
template <vornel::PrecisionMode Mode> void baseline(benchmark::State& state)
{
    const std::vector<Step>& steps = bigTapeSteps();
    for (auto _ : state) {
        vornel::Amount running = 0;
        for (const Step& s : steps)
            running = vornel::operationResult(s.op, running, s.x, Mode);
        benchmark::DoNotOptimize(running);
    }
}

// Runs `command` on a fresh tape each iteration; `prepare` selects the line and queues the
// dialog's answer while the clock is stopped, in the precision mode `Mode`.
template <vornel::PrecisionMode Mode = vornel::PrecisionMode::TwoDecimals, typename Prepare,
          typename Command>
void run(benchmark::State& state, Prepare prepare, Command command)
{
    Bench b;
    b.form.clickPrecision(Mode);
    for (auto _ : state) {
        state.PauseTiming();
        b.reset();
        prepare(b);
        state.ResumeTiming();
        command(b.form);
    }
}

template <vornel::PrecisionMode Mode> void recalcTape(benchmark::State& state)
{
    run<Mode>(
        state, [](Bench&) {}, [](Form& f) { f.RecalcTape(); });
}

template <vornel::PrecisionMode Mode> void editMiddle(benchmark::State& state)
{
    run<Mode>(
        state,
        [](Bench& b) {
            b.form.tape().select(b.middle());
            b.platform.showings.push_back(typing("12.5*"));
        },
        [](Form& f) { f.EditButtonClick(); });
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

// Cuts the tape to its first line: nearly a million lines deleted.
void rewindToFirstLine(benchmark::State& state)
{
    run(
        state, [](Bench& b) { b.form.tape().select(0); }, [](Form& f) { f.RewindButtonClick(); });
}

void clearTape(benchmark::State& state)
{
    run(
        state, [](Bench&) {}, [](Form& f) { f.ClearTapeButtonClick(); });
}

// An amount that no line shows: every line is examined.
void searchNotFound(benchmark::State& state)
{
    run(
        state, [](Bench& b) { b.platform.showings.push_back(typing("123456789\r")); },
        [](Form& f) { f.Search1Click(); });
}

void searchAgainNotFound(benchmark::State& state)
{
    run(
        state, [](Bench& b) { b.platform.editForm().setText("123456789"); },
        [](Form& f) { f.Searchagain1Click(); });
}

// Each editing command in the modes "0", "2" and "F".
#define EDITING_BENCHMARK(function, name)                                                          \
    BENCHMARK(function<vornel::PrecisionMode::Whole>)                                              \
        ->Name(name "_mode_0")                                                                     \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK(function<vornel::PrecisionMode::TwoDecimals>)                                        \
        ->Name(name "_mode_2")                                                                     \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK(function<vornel::PrecisionMode::Floating>)                                           \
        ->Name(name "_mode_F")                                                                     \
        ->Unit(benchmark::kMillisecond)

EDITING_BENCHMARK(baseline, "baseline_walk");
EDITING_BENCHMARK(recalcTape, "RecalcTape");
EDITING_BENCHMARK(editMiddle, "Edit");
EDITING_BENCHMARK(insertMiddle, "Insert");
EDITING_BENCHMARK(deleteAmountLine, "Delete_amount_line");
EDITING_BENCHMARK(deleteSubtotalLine, "Delete_subtotal_line");
EDITING_BENCHMARK(deleteTotalLine, "Delete_total_line");
EDITING_BENCHMARK(rewindFromClosingRule, "Rewind_closing_rule");
BENCHMARK(rewindToFirstLine)->Name("Rewind_first_line")->Unit(benchmark::kMillisecond);
BENCHMARK(clearTape)->Name("ClearTape")->Unit(benchmark::kMillisecond);
BENCHMARK(searchNotFound)->Name("Search")->Unit(benchmark::kMillisecond);
BENCHMARK(searchAgainNotFound)->Name("Search_again")->Unit(benchmark::kMillisecond);

// Each command's time against its goal (10 ms in the modes "0" and "2", 15 ms in "F", for the
// commands that recalculate the tape) and its ratio to the baseline of its mode, when that ran.
void printRatios(const vornel::bench::RatioReporter& r)
{
    const Tape& tape = bigTape();
    std::size_t text = 0;
    for (long i = 0; i < static_cast<long>(tape.count()); ++i)
        text += tape.line(i).size();
    std::printf("%ld lines; the tape holds %.1f bytes a line over their text (goal <= 100)\n",
                kLines, double(tape.memoryUsed() - text) / double(tape.count()));
    for (const std::string& name : r.names()) {
        if (name.rfind("baseline_", 0) == 0)
            continue;
        const double ms = r.time(name);
        const std::size_t modeAt = name.rfind("_mode_");
        std::printf("%-30s %7.2f ms", name.c_str(), ms);
        if (modeAt != std::string::npos) {
            const std::string mode = name.substr(modeAt);
            std::printf(" (goal <= %s ms)", mode == "_mode_F" ? "15" : "10");
            const double base = r.time("baseline_walk" + mode);
            if (base > 0)
                std::printf("  %.2f x the baseline walk of %.2f ms", ms / base, base);
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    return vornel::bench::runWithRatios(
        argc, argv, [] { bigTapeSteps(); }, printRatios);
}
