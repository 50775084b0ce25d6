// Edit > Paste amounts of a large clipboard: columns of 10 thousand to 10 million amounts, taken
// whole, and refused at their last line. Prints how the time grows per 10 times the lines, and
// the peak memory the command takes beside the tape's own growth, against the clipboard's text.
//
// The heap is counted by this program's own operator new and delete: the live bytes, and their
// peak while the command runs.
#include "ratio_reporter.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>

#include "session.h"

namespace {

std::size_t g_live = 0;
std::size_t g_peak = 0;

void* allocate(std::size_t n)
{
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p)
        throw std::bad_alloc();
    g_live += malloc_usable_size(p);
    if (g_live > g_peak)
        g_peak = g_live;
    return p;
}

void release(void* p) noexcept
{
    if (p) {
        g_live -= malloc_usable_size(p);
        std::free(p);
    }
}

} // namespace

void* operator new(std::size_t n)
{
    return allocate(n);
}
void* operator new[](std::size_t n)
{
    return allocate(n);
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}

namespace {

// A spreadsheet's column of `lines` amounts in mode "2", as its cells copy: whole numbers,
// cents, thousands separators, negatives, CR LF line ends. With `refused`, its last line is
// a cell's "n/a".
std::string column(long lines, bool refused)
{
    std::mt19937_64 random(7);
    std::string text;
    for (long i = 0; i < lines; ++i) {
        const unsigned long long r = random();
        if (i + 1 == lines && refused)
            text += "n/a";
        else if (r % 4 == 0)
            text += std::to_string(r % 1000);
        else if (r % 4 == 1)
            text += std::to_string(r % 100) + "." + std::to_string(10 + r % 90);
        else if (r % 4 == 2)
            text += std::to_string(1 + r % 99) + "," + std::to_string(100 + r % 900) + ".50";
        else
            text += "-" + std::to_string(r % 10000);
        text += "\r\n";
    }
    return text;
}

struct Figures {
    double textBytes = 0;
    double beyondTape = 0; // the peak above the heap after the command
};
std::map<std::string, Figures> g_figures;

void pasteAmounts(benchmark::State& state, bool refused, const char* name)
{
    const long lines = state.range(0);
    const std::string text = column(lines, refused);
    Figures figures;
    figures.textBytes = static_cast<double>(text.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::ostringstream out;
        {
            vornel::replay::Session session(out);
            session.setClipboardText(text);
            state.ResumeTiming();
            g_peak = g_live;
            session.run("menu PasteAmounts1", 1);
            const std::size_t after = g_live;
            state.PauseTiming();
            figures.beyondTape = std::max(figures.beyondTape, static_cast<double>(g_peak - after));
            const bool keyed = session.form().tape().count() == static_cast<std::size_t>(lines);
            if (keyed == refused) {
                state.SkipWithError(refused ? "the faulty line was keyed" : "lines were lost");
                break;
            }
        }
        state.ResumeTiming();
    }
    g_figures[std::string(name) + "/" + std::to_string(lines)] = figures;
}

void accepted(benchmark::State& state)
{
    pasteAmounts(state, false, "accepted");
}
void refused(benchmark::State& state)
{
    pasteAmounts(state, true, "refused");
}

BENCHMARK(accepted)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(refused)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);

void printGrowth(const vornel::bench::RatioReporter& r, const char* name)
{
    for (long n = 10000; n < 10000000; n *= 10) {
        const std::string small = std::string(name) + "/" + std::to_string(n);
        const std::string large = std::string(name) + "/" + std::to_string(n * 10);
        const std::string label = std::string(name) + " growth " + std::to_string(n * 10) +
                                  " lines / " + std::to_string(n);
        r.printRatio(label.c_str(), large, small, 12.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return vornel::bench::runWithRatios(
        argc, argv, [] {},
        [](const vornel::bench::RatioReporter& r) {
            printGrowth(r, "accepted");
            printGrowth(r, "refused");
            for (const auto& [name, f] : g_figures)
                std::printf(
                    "memory %s: text %.1f MB, peak beyond the tape's growth %.1f MB = %.2f x "
                    "the text (goal <= 3.0)\n",
                    name.c_str(), f.textBytes / 1e6, f.beyondTape / 1e6,
                    f.beyondTape / f.textBytes);
        });
}
