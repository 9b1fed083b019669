// The one registry of private message numbers (n of WM_USER + n; the Qt
// event type is QEvent::User + n). The list lives in MessageNumbers.def;
// this header makes the enum of it and checks at compile time that every
// number is used once and lies in the private range.
#pragma once

#include <cstddef>

namespace orbica::shell {

constexpr int FIRST_PRIVATE_MESSAGE = 100; // numbers below are the system's
constexpr int END_PRIVATE_MESSAGE = 1000;  // one past the last private number

enum PrivateMessage : int {
#define ORBICA_MESSAGE(name, number) name = number,
#include "ui/MessageNumbers.def"
#undef ORBICA_MESSAGE
};

inline constexpr int PRIVATE_MESSAGE_NUMBERS[] = {
#define ORBICA_MESSAGE(name, number) number,
#include "ui/MessageNumbers.def"
#undef ORBICA_MESSAGE
};

// True when every number is in the private range and none repeats.
template <size_t N>
constexpr bool AreDistinctPrivateNumbers(const int (&numbers)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (numbers[i] < FIRST_PRIVATE_MESSAGE || numbers[i] >= END_PRIVATE_MESSAGE)
            return false;
        for (size_t j = i + 1; j < N; ++j)
            if (numbers[i] == numbers[j])
                return false;
    }
    return true;
}

static_assert(AreDistinctPrivateNumbers(PRIVATE_MESSAGE_NUMBERS),
              "two private messages share a number, or one is outside WM_USER + 100 .. 999");

} // namespace orbica::shell
