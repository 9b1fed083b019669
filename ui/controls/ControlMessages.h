// Sending the private messages that the controls and containers send or
// relay (their numbers are in ui/MessageNumbers.def), delivered as
// PrivateMessageEvent.
#pragma once

#include "ui/PrivateMessages.h"

#include <QCoreApplication>

namespace orbica::shell {

// The two 16-bit halves of a packed wParam, as MAKEWPARAM packs them.
constexpr quintptr MakeWParam(unsigned low, unsigned high)
{
    return (static_cast<quintptr>(high & 0xFFFF) << 16) | (low & 0xFFFF);
}

// Sends a private message and returns the receiver's answer; 0 without one.
inline qintptr SendControlMessage(QObject* receiver, int message, quintptr wParam = 0, qintptr lParam = 0)
{
    if (!receiver)
        return 0;
    PrivateMessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &event);
    return event.result();
}

inline void PostControlMessage(QObject* receiver, int message, quintptr wParam = 0, qintptr lParam = 0)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new PrivateMessageEvent(message, wParam, lParam));
}

} // namespace orbica::shell
