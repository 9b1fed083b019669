// What a harness checks of a reader's result beyond memory safety: a broken
// promise aborts, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstdlib>

namespace orbica::fuzzing {

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace orbica::fuzzing
