// Sending the private messages that the controls and containers send or
// relay (their numbers are in ui/MessageNumbers.def), delivered as
// PrivateMessageEvent.
#pragma once

#include "ui/PrivateMessages.h"

namespace orbica::shell {

// The two 16-bit halves of a packed wParam, as MAKEWPARAM packs them.
constexpr quintptr MakeWParam(unsigned low, unsigned high)
{
    return (static_cast<quintptr>(high & 0xFFFF) << 16) | (low & 0xFFFF);
}

// The controls' names of SendPrivateMessage and PostPrivateMessage.
inline qintptr SendControlMessage(QObject* receiver, int message, quintptr wParam = 0, qintptr lParam = 0)
{
    return SendPrivateMessage(receiver, message, wParam, lParam);
}

inline void PostControlMessage(QObject* receiver, int message, quintptr wParam = 0, qintptr lParam = 0)
{
    PostPrivateMessage(receiver, message, wParam, lParam);
}

} // namespace orbica::shell
