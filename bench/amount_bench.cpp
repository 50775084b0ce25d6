// Speed of the amount text against the C library on the same data, in one run: ParseAmount
// against strtold over a million tape texts, and FormatTapeLine in modes "2" and "F" against
// snprintf with a format of the same kind over a million amounts ("%22.2Lf" for the fixed two
// decimals of mode "2", "%22.15Lg" for the 15 significant digits of mode "F"), and RoundToPrecision
// to cents over a million results against its text way. Prints the ratios at the end.
#include "core/number/amount.h"
#include "core/number/rounding.h"

#include "ratio_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kCount = 1000000;

// Amounts as they stand on a tape: cents, whole numbers, small negatives, thousands.
const std::vector<vornel::Amount>& tapeAmounts()
{
    static const std::vector<vornel::Amount> amounts = [] {
        std::mt19937_64 random(2024);
        std::vector<vornel::Amount> values;
        values.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            const auto cents = static_cast<vornel::Amount>(random() % 1000000);
            switch (i % 4) {
            case 0:
                values.push_back(cents / 100);
                break;
            case 1:
                values.push_back(static_cast<vornel::Amount>(random() % 100));
                break;
            case 2:
                values.push_back(-cents / 100000);
                break;
            default:
                values.push_back(cents * 10 + static_cast<vornel::Amount>(random() % 10) / 4);
                break;
            }
        }
        return values;
    }();
    return amounts;
}

// Their tape texts read back the way recalculation reads them: '1234.50', '12', '-0.5'.
const std::vector<std::string>& tapeTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> result;
        result.reserve(kCount);
        const auto& amounts = tapeAmounts();
        for (int i = 0; i < kCount; ++i) {
            const vornel::PrecisionMode mode =
                i % 3 == 0 ? vornel::PrecisionMode::Floating : vornel::PrecisionMode::TwoDecimals;
            result.push_back(vornel::PlainAmountText(vornel::AmountField(amounts[i], mode)));
        }
        return result;
    }();
    return texts;
}

// Results as recalculation rounds them: sums, differences, products and quotients of tape amounts.
const std::vector<vornel::Amount>& tapeResults()
{
    static const std::vector<vornel::Amount> results = [] {
        const auto& amounts = tapeAmounts();
        std::vector<vornel::Amount> values;
        values.reserve(kCount);
        vornel::Amount total = 0;
        for (int i = 0; i < kCount; ++i) {
            const vornel::Amount a = amounts[static_cast<std::size_t>(i)];
            const vornel::Amount b = amounts[static_cast<std::size_t>((i * 7 + 3) % kCount)];
            switch (i % 4) {
            case 0:
                total += a;
                values.push_back(total);
                break;
            case 1:
                values.push_back(a - b);
                break;
            case 2:
                values.push_back(a * b);
                break;
            default:
                values.push_back(b != 0 ? a / b : a);
                break;
            }
        }
        return values;
    }();
    return results;
}

// Adds up what `f` gives for each of `items`, every iteration, so that none of the work can be
// left out.
template <typename Items, typename F>
void sumOverAll(benchmark::State& state, const Items& items, F f)
{
    for (auto _ : state) {
        decltype(f(*items.begin())) sum{};
        for (const auto& item : items)
            sum += f(item);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void roundToPrecision(benchmark::State& state)
{
    sumOverAll(state, tapeResults(),
               [](vornel::Amount value) { return vornel::RoundToPrecision(value, 2); });
}

void roundedOnText(benchmark::State& state)
{
    sumOverAll(state, tapeResults(),
               [](vornel::Amount value) { return vornel::roundedOnText(value, 2); });
}

void parseAmount(benchmark::State& state)
{
    sumOverAll(state, tapeTexts(),
               [](const std::string& text) { return vornel::ParseAmount(text); });
}

void strtoldBaseline(benchmark::State& state)
{
    sumOverAll(state, tapeTexts(),
               [](const std::string& text) { return std::strtold(text.c_str(), nullptr); });
}

// The length of each line is summed.
void formatTapeLine(benchmark::State& state)
{
    const auto mode = static_cast<vornel::PrecisionMode>(state.range(0));
    sumOverAll(state, tapeAmounts(), [mode](vornel::Amount value) {
        return vornel::FormatTapeLine('+', value, mode).size();
    });
}

template <const char* Format> void snprintfBaseline(benchmark::State& state)
{
    sumOverAll(state, tapeAmounts(), [](vornel::Amount value) {
        // A string like FormatTapeLine's, so that both pay for one.
        char buffer[64];
        const int n = std::snprintf(buffer, sizeof buffer, Format, value);
        std::string line(buffer, static_cast<std::size_t>(n));
        return line.size();
    });
}

BENCHMARK(parseAmount)->Name("ParseAmount")->Unit(benchmark::kMillisecond);
BENCHMARK(strtoldBaseline)->Name("strtold")->Unit(benchmark::kMillisecond);
BENCHMARK(formatTapeLine)
    ->Name("FormatTapeLine")
    ->Arg(static_cast<int>(vornel::PrecisionMode::TwoDecimals))
    ->Arg(static_cast<int>(vornel::PrecisionMode::Floating))
    ->Unit(benchmark::kMillisecond);
constexpr char kFixedFormat[] = "%22.2Lf";
constexpr char kGeneralFormat[] = "%22.15Lg";
BENCHMARK(snprintfBaseline<kFixedFormat>)->Name("snprintf_22.2Lf")->Unit(benchmark::kMillisecond);
BENCHMARK(snprintfBaseline<kGeneralFormat>)
    ->Name("snprintf_22.15Lg")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(roundToPrecision)->Name("RoundToPrecision_2")->Unit(benchmark::kMillisecond);
BENCHMARK(roundedOnText)->Name("RoundToPrecision_2_text_way")->Unit(benchmark::kMillisecond);

void printRatios(const vornel::bench::RatioReporter& r)
{
    r.printRatio("parse/strtold", "ParseAmount", "strtold", 1.5);
    r.printRatio("FormatTapeLine mode \"2\"/snprintf %Lf", "FormatTapeLine/1", "snprintf_22.2Lf",
                 2.0);
    r.printRatio("FormatTapeLine mode \"F\"/snprintf %Lg", "FormatTapeLine/2", "snprintf_22.15Lg",
                 2.0);
    r.printRatio("RoundToPrecision/its text way", "RoundToPrecision_2",
                 "RoundToPrecision_2_text_way", 1.0);
}

} // namespace

int main(int argc, char** argv)
{
    return vornel::bench::runWithRatios(
        argc, argv,
        [] {
            tapeTexts();
            tapeResults();
        },
        printRatios);
}
