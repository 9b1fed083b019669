// The private messages that panes, dialogs and workers send to the main
// window and to the panes' containers. Each keeps its number (WM_USER + n,
// WM_USER = 0x400) as the Qt event type QEvent::User + n, so that the tables
// of the program's windows read the same as the numbers used everywhere.
//
// A message sent from the user-interface thread is delivered at once with
// QCoreApplication::sendEvent and its result is read back from the event;
// one posted from a worker is queued (QCoreApplication::postEvent), never
// sent into a window of another thread.
#pragma once

#include <QEvent>
#include <QtGlobal>

#include <cstdint>

namespace orbica::shell {

constexpr int WM_USER_BASE = 0x400;

enum PrivateMessage : int {
    WM_REBUILD_LIBRARY_TREE = 100,   // rebuild the library tree
    WM_SHOW_NODE_PAGE = 101,         // wParam node kind, lParam force flag
    WM_SET_VIEW_TITLE = 106,         // lParam text or null
    WM_SHOW_BOTTOM_ITEM = 107,       // wParam, lParam item values
    WM_PUSH_CONTENT_TO_PAGES = 108,  // files pane pair, archive pane pair
    WM_HAS_PROPERTY_PAGE = 114,      // result: bottom bar holds the property pages
    WM_FILES_PANE_MODIFIED = 119,    // wParam BOOL
    WM_LIBRARY_MODIFIED = 120,       // wParam: save now
    WM_SELECT_TREE_POSITION = 121,   // wParam category path or null, lParam entry number
    WM_GET_SELECTION_PATH = 122,     // wParam out text or null
    WM_GET_PAGE_CAPTION = 123,       // wParam pane type; result caption text
    WM_GET_CONTENT_DOCUMENT = 125,   // result: content document of the right view
    WM_REFRESH_DISC_INFO = 126,      // the audio pane re-renders its disc information
    WM_SEARCH_FINISHED = 140,        // posted by the search controller thread
    WM_SET_LOCATION_TEXT = 166,      // lParam text
    WM_REPORT_CLOSED = 171,          // posted by the report window
    WM_LINK_FILES_PANE = 185,        // wParam files pane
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

    int message() const { return m_message; }
    quintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }
    qintptr result() const { return m_result; }
    void setResult(qintptr result) { m_result = result; }

    // True when the event's type is that of a private message.
    static bool IsPrivate(const QEvent* event)
    {
        return event->type() >= QEvent::User + 100 && event->type() < QEvent::User + 1000;
    }

private:
    int m_message;         // n of WM_USER + n
    quintptr m_wParam;     // first parameter
    qintptr m_lParam;      // second parameter
    qintptr m_result = 0;  // what the receiver answers (sent messages)
};

// Sends a private message to receiver on the current thread and returns its result.
qintptr SendPrivateMessage(QObject* receiver, int message, quintptr wParam = 0, qintptr lParam = 0);
// Posts a private message to receiver; safe from any thread.
void PostPrivateMessage(QObject* receiver, int message, quintptr wParam = 0, qintptr lParam = 0);

} // namespace orbica::shell
