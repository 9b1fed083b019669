// What one save costs, for the storage benchmarks: the bytes it wrote (as a
// CountingFileIo counted them), its processor microseconds and its wall
// milliseconds, printed as one line "BYTES CPU WALL".
#pragma once

#include "platform/storage/CountingFileIo.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace orbica::bench {

inline double CpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

inline double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs save() and prints its line.
template <typename Save>
void PrintSaveCost(const storage::FileIoCounts& counts, Save save)
{
    const uint64_t written = counts.bytesWritten;
    const double start = Now();
    const double cpuStart = CpuNow();
    save();
    const double cpu = CpuNow() - cpuStart;
    const double wall = Now() - start;
    std::printf("%llu %.1f %.3f\n", static_cast<unsigned long long>(counts.bytesWritten - written), cpu * 1e6,
                wall * 1e3);
}

} // namespace orbica::bench
