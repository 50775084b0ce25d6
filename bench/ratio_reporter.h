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

namespace vornel::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                if (!m_time.count(run.benchmark_name()))
                    m_order.push_back(run.benchmark_name());
                m_time[run.benchmark_name()] = run.GetAdjustedRealTime();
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

private:
    std::vector<std::string> m_order;
    std::map<std::string, double> m_time;
};

// The main of a benchmark program: runs the benchmarks that the command line selects, reporting
// each, then hands the report to printRatios. `prepare` builds the data before the clock runs.
inline int runWithRatios(int argc, char** argv, const std::function<void()>& prepare,
                         const std::function<void(const RatioReporter&)>& printRatios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    prepare();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace vornel::bench
