// Two sides of a comparison measured by turns in the same run, each round starting with the other
// side, so that neither always follows the same work; and what the benchmarks of commands share.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/tape.h"

namespace vornel::bench {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct ByTurns {
    std::vector<double> ours, baseline; // the time of each round, in the sides' own unit
    double oursMedian() const { return median(ours); }
    double baselineMedian() const { return median(baseline); }
    // The median of the rounds' differences, ours less the baseline's, and of their ratios.
    double medianDifference() const
    {
        std::vector<double> d;
        for (std::size_t i = 0; i < ours.size(); ++i)
            d.push_back(ours[i] - baseline[i]);
        return median(d);
    }
    double medianRatio() const
    {
        std::vector<double> r;
        for (std::size_t i = 0; i < ours.size(); ++i)
            r.push_back(ours[i] / baseline[i]);
        return median(r);
    }
};

// `rounds` rounds of both, each returning its time; fewer, but at least `least`, once `limit`
// has passed, for work that takes long on a large tape.
inline ByTurns byTurns(int rounds, int least, std::chrono::seconds limit,
                       const std::function<double()>& ours, const std::function<double()>& baseline)
{
    ByTurns t;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            t.baseline.push_back(baseline());
            t.ours.push_back(ours());
        } else {
            t.ours.push_back(ours());
            t.baseline.push_back(baseline());
        }
        if (i + 1 >= least && std::chrono::steady_clock::now() - begin > limit)
            break;
    }
    return t;
}

// A line in the middle of the tape that holds an amount.
inline long middleAmountLine(const Tape& t)
{
    long i = static_cast<long>(t.count()) / 2;
    while (!hasOperatorMark(t.line(i)))
        ++i;
    return i;
}

// How much a time grew from the size before, ten times smaller: "x1.02", or "-" for the first.
inline std::string growthText(double time, double before)
{
    if (before <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "x%.2f", time / before);
    return text;
}

// The sizes of a comma-separated list ("10000,1000000").
inline std::vector<long> parseSizes(const char* list)
{
    std::vector<long> sizes;
    while (*list) {
        char* end = nullptr;
        sizes.push_back(std::strtol(list, &end, 10));
        if (end == list)
            break;
        list = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

} // namespace vornel::bench
