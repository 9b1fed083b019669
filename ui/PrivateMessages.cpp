/*
 * Delivers private messages at once, with the result read back from the event, or through Qt's
 * event queue; without a receiver nothing is sent.
 */
#include "ui/PrivateMessages.h"

#include <QCoreApplication>

namespace orbica::shell {

qintptr SendPrivateMessage(QObject* receiver, int message, quintptr wParam, qintptr lParam)
{
    if (!receiver)
        return 0;
    PrivateMessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &event);
    return event.result();
}

void SendPrivateEvent(QObject* receiver, PrivateMessageEvent& event)
{
    if (receiver)
        QCoreApplication::sendEvent(receiver, &event);
}

void PostPrivateMessage(QObject* receiver, int message, quintptr wParam, qintptr lParam)
{
    if (!receiver)
        return;
    // The queue takes ownership and deletes the event after delivery, so it must be on the heap.
    QCoreApplication::postEvent(receiver, new PrivateMessageEvent(message, wParam, lParam));
}

} // namespace orbica::shell
