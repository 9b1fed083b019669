// The figures the entry-pane benchmarks print: "min M median D max X" of a
// set of timings, and the median alone.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace orbica::bench {

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline std::string Stats(const std::vector<double>& values)
{
    if (values.empty())
        return "min 0 median 0 max 0";
    char text[128];
    std::snprintf(text, sizeof text, "min %.4f median %.4f max %.4f", *std::min_element(values.begin(), values.end()),
                  Median(values), *std::max_element(values.begin(), values.end()));
    return text;
}

} // namespace orbica::bench
