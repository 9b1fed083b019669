// What the processor offers beyond the baseline the program is built for,
// asked once: the byte scans of the search take wider paths where it can.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define ORBICA_SEARCH_X86 1
#include <immintrin.h>
#endif

#if defined(ORBICA_SEARCH_X86)
inline bool CpuHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif
