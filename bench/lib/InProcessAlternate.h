// The in-process form of alternate.sh, for benchmarks whose timing lies
// inside one process: runs A and B in turn (A B A B ...), each from the same
// state of the heap (freed memory handed back first, so neither finds pages
// the other left warm), and prints the min, median and max seconds of each
// and the ratio of the medians in alternate.sh's form; Goal prints its goal
// line. Between runs, untimed, `between` may free what a run kept (a run
// keeps its results alive so that their teardown is not timed). Header
// only: each benchmark is one program.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace orbica::bench {

struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> values)
{
    Spread spread;
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    spread.min = values.front();
    spread.max = values.back();
    spread.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return spread;
}

inline void PrintSpread(const std::string& name, const Spread& spread)
{
    std::printf("  %s seconds: min %.4f median %.4f max %.4f\n", name.c_str(), spread.min, spread.median, spread.max);
}

inline double SecondsOf(const std::function<void()>& work, const std::function<void()>& between)
{
    if (between)
        between();
    malloc_trim(0);
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Alternation {
    Spread a, b;
    double ratio = 0; // median of A / median of B
};

inline Alternation Alternate(int runs, const std::string& nameA, const std::function<void()>& a,
                             const std::string& nameB, const std::function<void()>& b,
                             const std::function<void()>& between = {})
{
    std::vector<double> timesA, timesB;
    for (int i = 0; i < runs; ++i) {
        timesA.push_back(SecondsOf(a, between));
        timesB.push_back(SecondsOf(b, between));
    }
    Alternation result;
    result.a = SpreadOf(timesA);
    result.b = SpreadOf(timesB);
    if (between)
        between();
    PrintSpread(nameA, result.a);
    PrintSpread(nameB, result.b);
    result.ratio = result.a.median / std::max(result.b.median, 1e-9);
    std::printf("  ratio %.2f\n", result.ratio);
    return result;
}

// "goal NAME: ratio R (goal <= LIMIT) held|MISSED", as alternate.sh's goal.
inline bool Goal(const std::string& name, double ratio, double limit)
{
    const bool held = ratio <= limit;
    std::printf("goal %s: ratio %.2f (goal <= %g) %s\n", name.c_str(), ratio, limit, held ? "held" : "MISSED");
    return held;
}

// The resident bytes now, and the most resident since the last ResetPeak
// (the kernel's high-water mark, reset through clear_refs).
inline long long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The same once freed memory went back to the system.
inline long long TrimmedResidentBytes()
{
    malloc_trim(0);
    return ResidentBytes();
}

inline void ResetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline long long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024; // kB
    return 0;
}

} // namespace orbica::bench
