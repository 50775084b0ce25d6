// The console report of a Google Benchmark program that keeps each benchmark's time per
// iteration, so that the program can print its ratios against a baseline measured in the same
// run once all have run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tape_sizes.h"

namespace vornel::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // A benchmark run several times is known by the median of its runs.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration || median) && !run.error_occurred) {
                // Known by its name and arguments, without its counts of iterations and runs.
                std::string name = median ? run.run_name.str() : run.benchmark_name();
                for (const char* count : {"/iterations:", "/repeats:"})
                    if (const std::size_t at = name.find(count); at != std::string::npos)
                        name.erase(at, name.find('/', at + 1) - at);
                if (!m_time.count(name))
                    m_order.push_back(name);
                m_time[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The benchmarks that ran without an error, in the order they ran.
    const std::vector<std::string>& names() const { return m_order; }
    // The time per iteration in the benchmark's own unit, or a negative value when it did not
    // run or failed.
    double time(const std::string& name) const
    {
        const auto it = m_time.find(name);
        return it == m_time.end() ? -1 : it->second;
    }

    // "ratio LABEL = R (goal <= G)", when both have run and the baseline took some time; when
    // only ours ran (a filter left the baseline out), says so rather than print no ratio.
    void printRatio(const char* label, const std::string& ours, const std::string& baseline,
                    double goal) const
    {
        const double a = time(ours);
        const double b = time(baseline);
        if (a < 0)
            return;
        if (b <= 0) {
            std::printf("ratio %s: no ratio, %s did not run\n", label, baseline.c_str());
            return;
        }
        std::printf("ratio %s = %.2f (goal <= %.1f)\n", label, a / b, goal);
    }

    // One line for a benchmark run at several tape sizes (named FAMILY/LINES): its time at
    // each size, its ratio to the baseline of the same size (BASELINE/LINES) when one is named,
    // and how much it grows from each size to the next, ten times larger.
    void printGrowth(const std::string& family, const std::string& baseline,
                     const std::vector<long>& sizes, const char* unit) const
    {
        std::printf("%-34s", family.c_str());
        double previous = -1;
        for (long lines : sizes) {
            std::string size(1, '/');
            size += std::to_string(lines);
            const double t = time(family + size);
            if (t < 0) {
                std::printf(" | %5s: -", sizeName(lines).c_str());
                previous = -1;
                continue;
            }
            std::printf(" | %5s: %8.3f %s", sizeName(lines).c_str(), t, unit);
            const double b = baseline.empty() ? -1 : time(baseline + size);
            if (b > 0)
                std::printf(" %6.2f x base", t / b);
            if (previous > 0)
                std::printf(" (x%.2f)", t / previous);
            previous = t;
        }
        std::printf("\n");
    }

    static std::string sizeName(long lines)
    {
        if (lines % 1000000 == 0)
            return std::to_string(lines / 1000000) + "M";
        if (lines % 1000 == 0)
            return std::to_string(lines / 1000) + "k";
        return std::to_string(lines);
    }

private:
    std::vector<std::string> m_order;
    std::map<std::string, double> m_time;
};

// The main of a benchmark program: runs the benchmarks that the command line selects, reporting
// each to a Reporter, then hands the report to `print`. `prepare` builds the data before the clock
// runs.
template <typename Reporter>
int runReporting(int argc, char** argv, const std::function<void()>& prepare,
                 const std::function<void(const Reporter&)>& print)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    prepare();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print(reporter);
    benchmark::Shutdown();
    return 0;
}

// The same with the report that keeps each benchmark's time for its ratios.
inline int runWithRatios(int argc, char** argv, const std::function<void()>& prepare,
                         const std::function<void(const RatioReporter&)>& printRatios)
{
    return runReporting<RatioReporter>(argc, argv, prepare, printRatios);
}

} // namespace vornel::bench
