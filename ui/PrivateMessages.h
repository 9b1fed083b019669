// The private messages that panes, dialogs and workers send to the main
// window and to the panes' containers. Each keeps its number (WM_USER + n,
// WM_USER = 0x400; all of them in ui/MessageNumbers.def) as the Qt event
// type QEvent::User + n, so that the tables of the program's windows read
// the same as the numbers used everywhere.
//
// wParam and lParam carry numbers only. What is more than a number travels
// typed: a payload the sender attaches, an answer the receiver stores. A
// receiver asks for the type it expects and gets null for any other, so a
// stray message with the same number is never taken for data.
//
// A message sent from the user-interface thread is delivered at once with
// QCoreApplication::sendEvent and its result is read back from the event;
// one posted from a worker is queued (QCoreApplication::postEvent), never
// sent into a window of another thread.
#pragma once

#include "ui/MessageNumbers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtGlobal>

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace orbica::shell {

constexpr int WM_USER_BASE = 0x400;

// The payload of WM_PUSH_CONTENT_TO_PAGES: (folder, item) for the files pane
// and for the archive pane.
struct PushedContent {
    std::pair<std::string, std::string> files;
    std::pair<std::string, std::string> archive;
};

// The Qt event type of a private message number n (WM_USER + n).
constexpr QEvent::Type PrivateEventType(int message)
{
    return static_cast<QEvent::Type>(QEvent::User + message);
}

// One private message: its two parameters and, for a sent message, the
// result the receiver stores.
class PrivateMessageEvent : public QEvent {
public:
    PrivateMessageEvent(int message, quintptr wParam = 0, qintptr lParam = 0)
        : QEvent(PrivateEventType(message)), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

    // A message whose data is more than numbers.
    template <class Payload>
    static PrivateMessageEvent Carrying(int message, Payload payload, quintptr wParam = 0, qintptr lParam = 0)
    {
        return PrivateMessageEvent(PayloadTag{}, message, std::any(std::move(payload)), wParam, lParam);
    }

    int message() const { return m_message; }
    quintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }
    qintptr result() const { return m_result; }
    void setResult(qintptr result) { m_result = result; }

    // The payload when it is a Payload; null when there is none or it is
    // of another type.
    template <class Payload>
    const Payload* payload() const { return std::any_cast<Payload>(&m_payload); }

    // A typed answer of a sent message, stored by the receiver.
    template <class Answer>
    void setAnswer(Answer answer) { m_answer = std::move(answer); }
    template <class Answer>
    const Answer* answer() const { return std::any_cast<Answer>(&m_answer); }

    // True when the event's type is that of a private message.
    static bool IsPrivate(const QEvent* event)
    {
        return event->type() >= QEvent::User + FIRST_PRIVATE_MESSAGE && event->type() < QEvent::User + END_PRIVATE_MESSAGE;
    }

private:
    struct PayloadTag {};
    PrivateMessageEvent(PayloadTag, int message, std::any payload, quintptr wParam, qintptr lParam)
        : QEvent(PrivateEventType(message)), m_message(message), m_wParam(wParam), m_lParam(lParam),
          m_payload(std::move(payload)) {}

    int m_message;         // n of WM_USER + n
    quintptr m_wParam;     // first parameter
    qintptr m_lParam;      // second parameter
    qintptr m_result = 0;  // what the receiver answers (sent messages)
    std::any m_payload;    // the sender's typed data, empty for most messages
    std::any m_answer;     // the receiver's typed answer (sent messages)
};

// Sends a private message to receiver on the current thread and returns its result.
qintptr SendPrivateMessage(QObject* receiver, int message, quintptr wParam = 0, qintptr lParam = 0);
// Posts a private message to receiver; safe from any thread.
void PostPrivateMessage(QObject* receiver, int message, quintptr wParam = 0, qintptr lParam = 0);
// Sends event to receiver on the current thread; its answer and result are
// then read from event. Nothing happens without a receiver.
void SendPrivateEvent(QObject* receiver, PrivateMessageEvent& event);
// Sends a message carrying payload and returns the receiver's result.
template <class Payload>
qintptr SendPrivateMessageCarrying(QObject* receiver, int message, Payload payload, quintptr wParam = 0, qintptr lParam = 0)
{
    PrivateMessageEvent event = PrivateMessageEvent::Carrying(message, std::move(payload), wParam, lParam);
    SendPrivateEvent(receiver, event);
    return event.result();
}
// Posts a message carrying payload (a value: it outlives the sender's
// scope); safe from any thread.
template <class Payload>
void PostPrivateMessageCarrying(QObject* receiver, int message, Payload payload, quintptr wParam = 0, qintptr lParam = 0)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new PrivateMessageEvent(PrivateMessageEvent::Carrying(
                                                  message, std::move(payload), wParam, lParam)));
}
// Sends a message and returns the receiver's answer when it gave one of
// type Answer.
template <class Answer>
std::optional<Answer> AskPrivateMessage(QObject* receiver, int message, quintptr wParam = 0, qintptr lParam = 0)
{
    PrivateMessageEvent event(message, wParam, lParam);
    SendPrivateEvent(receiver, event);
    if (const Answer* answer = event.answer<Answer>())
        return *answer;
    return std::nullopt;
}

} // namespace orbica::shell
