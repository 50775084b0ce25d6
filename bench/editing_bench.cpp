// Speed of the tape editing commands on a tape of a million lines, each against a baseline pass
// over the same lines that only reads and sums their amounts (ParseAmount of PlainAmountText),
// measured in the same run. Prints each command's time and its ratio to the baseline.
#include "ratio_reporter.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/form.h"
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
            t.append(vornel::FormatTapeLine(mark, cents / 100, vornel::ModeTwoDecimals));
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
        form.TapeClosed = true;
        form.PendingOp = '+';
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

void baseline(benchmark::State& state)
{
    const Tape& tape = bigTape();
    for (auto _ : state) {
        vornel::Amount sum = 0;
        const long n = static_cast<long>(tape.count());
        for (long i = 0; i < n; ++i) {
            std::string_view line = tape.line(i);
            if (vornel::hasOperatorMark(line))
                line.remove_suffix(1);
            sum += vornel::ParseAmount(vornel::PlainAmountText(line));
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Runs `command` on a fresh tape each iteration; `prepare` selects the line and queues the
// dialog's answer while the clock is stopped. `Floating` runs it in mode "F" (no rounding of
// the steps), otherwise in mode "2".
template <bool Floating = false, typename Prepare, typename Command>
void run(benchmark::State& state, Prepare prepare, Command command)
{
    Bench b;
    if (Floating)
        b.form.clickPrecision(vornel::ModeFloating);
    for (auto _ : state) {
        state.PauseTiming();
        b.reset();
        prepare(b);
        state.ResumeTiming();
        command(b.form);
    }
}

template <bool Floating> void recalcTape(benchmark::State& state)
{
    run<Floating>(
        state, [](Bench&) {}, [](Form& f) { f.RecalcTape(); });
}

template <bool Floating> void editMiddle(benchmark::State& state)
{
    run<Floating>(
        state,
        [](Bench& b) {
            b.form.tape().select(b.middle());
            b.platform.showings.push_back(typing("12.5*"));
        },
        [](Form& f) { f.EditButtonClick(); });
}

template <bool Floating> void insertMiddle(benchmark::State& state)
{
    run<Floating>(
        state,
        [](Bench& b) {
            b.form.tape().select(b.middle());
            b.platform.showings.push_back(typing("12.5\r"));
        },
        [](Form& f) { f.InsertButtonClick(); });
}

template <bool Floating> void deleteAmountLine(benchmark::State& state)
{
    run<Floating>(
        state, [](Bench& b) { b.form.tape().select(b.middle()); },
        [](Form& f) { f.DelButtonClick(); });
}

template <bool Floating> void deleteSubtotalLine(benchmark::State& state)
{
    run<Floating>(
        state,
        [](Bench& b) {
            long i = b.middle();
            while (!vornel::isSubtotalLine(b.form.tape().line(i)))
                ++i;
            b.form.tape().select(i);
        },
        [](Form& f) { f.DelButtonClick(); });
}

template <bool Floating> void deleteTotalLine(benchmark::State& state)
{
    run<Floating>(
        state, [](Bench& b) { b.form.tape().select(b.count() - 2); },
        [](Form& f) { f.DelButtonClick(); });
}

template <bool Floating> void rewindFromClosingRule(benchmark::State& state)
{
    run<Floating>(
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

// Each editing command in mode "2" and in mode "F", which shows what the rounding to two
// decimals costs.
#define EDITING_BENCHMARK(function, name)                                                          \
    BENCHMARK(function<false>)->Name(name)->Unit(benchmark::kMillisecond);                         \
    BENCHMARK(function<true>)->Name(name "_mode_F")->Unit(benchmark::kMillisecond)

BENCHMARK(baseline)->Name("baseline_parse_and_sum")->Unit(benchmark::kMillisecond);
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

// Each command's time against the goal of 50 ms, and its ratio to the baseline.
void printRatios(const vornel::bench::RatioReporter& r)
{
    const std::string baseline = "baseline_parse_and_sum";
    const double base = r.time(baseline);
    if (base <= 0)
        return;
    std::printf("baseline %.1f ms over %ld lines\n", base, kLines);
    for (const std::string& name : r.names()) {
        if (name == baseline)
            continue;
        const double ms = r.time(name);
        std::printf("%-28s %7.1f ms (goal < 50)  ratio %.2f (goal <= 3.0)\n", name.c_str(), ms,
                    ms / base);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return vornel::bench::runWithRatios(
        argc, argv, [] { bigTape(); }, printRatios);
}
