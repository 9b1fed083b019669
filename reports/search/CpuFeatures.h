// What the processor offers beyond the baseline the program is built for,
// asked once: the byte scans of the search take wider paths where it can.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define ORBICA_SEARCH_X86 1
#include <immintrin.h>
#endif

#if defined(ORBICA_SEARCH_X86)
#include <cstdlib>

// ORBICA_SEARCH_NO_AVX2=1 takes the plain paths on any processor, so that
// the tests cover them on a machine that has AVX2 too.
inline bool CpuHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") && !std::getenv("ORBICA_SEARCH_NO_AVX2");
    return has;
}
#endif
