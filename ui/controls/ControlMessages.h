// The private messages that the controls and containers send or relay,
// beside those of the main window (ui/PrivateMessages.h). Numbers are
// n of WM_USER + n, delivered as PrivateMessageEvent.
#pragma once

#include "ui/PrivateMessages.h"

#include <QCoreApplication>

namespace orbica::shell {

enum ControlMessage : int {
    WM_LIST_EDIT_NOTIFY = 108,     // lParam WM_LIST_EDIT_BEGIN or WM_LIST_EDIT_CHANGED
    WM_PAGE_LOADED = 109,          // wParam: id of the HTML control whose page loaded
    WM_LIST_EDIT_BEGIN = 110,      // lParam of 108: an edit began
    WM_LIST_EDIT_CHANGED = 111,    // lParam of 108: wParam MAKEWPARAM(item, column) changed
    WM_COMMIT_PAGES = 112,         // the property page commits
    WM_RESET_PAGES = 113,          // the property page resets
    WM_SHOW_PLAYER_PAGE = 115,     // (show, makeCurrent)
    WM_SHOW_THUMBNAIL_PAGE = 117,  // (show, -)
    WM_SHOW_ARCHIVE_PAGE = 118,    // (-1, 0) detach, else the archive page's pair
    WM_LIST_COLUMN_CLICK = 131,    // posted; wParam the list's id
    WM_JOB_MESSAGE = 145,          // progress or result of a job
    WM_TAB_CLICKED = 147,          // a container's strip was clicked
    WM_GROUP_COMMAND = 170,        // a group static's child ran command 762
    WM_GROUP_ERASE = 182,          // a group static asks its parent for its background
    WM_PLAYER_EVENT = 183,         // media player event code
};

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
