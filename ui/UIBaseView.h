// The root interface of the catalogue panes. A pane is a plain object, not a
// widget: it owns the child widgets it creates under its owner (the tab
// container that holds it) and lays them out in the rectangle it is given.
// The containers call these operations and rely on the results stated here.
#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <string>

class QWidget;

namespace orbica::shell {
class PrivateMessageEvent;
}

namespace orbica::panes {

// What GetPaneType answers; the containers compare the low byte.
enum PaneType : int {
    PANE_PROPERTIES = 0,
    PANE_SEARCH_RESULTS = 1,
    PANE_CATEGORY_DISCS = 2,
    PANE_FOLDERS_FILES = 3,
    PANE_AUDIO_TRACKS = 4,
    PANE_COVER_PICTURE = 5,
    PANE_MEDIA_PLAYER = 6,
    PANE_THUMBNAILS = 7,
    PANE_ARCHIVE = 8,
};

// What the cover pane's ShowContent gets as lParam (value 0): the picture
// the cover came from and the entry's cover stream; valid for the call.
struct CoverContent {
    QString picturePath;
    std::string streamName;
};

class UIBaseView {
public:
    // The containers delete their pages through this.
    virtual ~UIBaseView() = default;

    // Shows a library node or item: (0, 0) a category, (0, content document)
    // an entry, (0, CoverContent*) the cover pane, (0, listing id) the
    // archive pane; the bottom bar passes its packed value. The
    // containers ignore the result except where they pass it on.
    virtual int ShowContent(int value, qintptr lParam) = 0;
    // One of PaneType.
    virtual int GetPaneType() const = 0;
    // A private message relayed by the container, with its numbers and any
    // typed payload; the container ORs the results of all its pages.
    virtual qintptr OnMessage(const shell::PrivateMessageEvent& message) = 0;
    // Index of the pane's 16 x 16 icon in the tab icon strip, -1 for none.
    virtual int GetTabImage() const = 0;
    // String number of the tab caption.
    virtual unsigned GetCaptionId() const = 0;
    // Shows or hides the pane's widgets.
    virtual void Show(bool show) = 0;
    // The pane's rectangle in the container's coordinates.
    virtual void SetRect(const QRect& rect) = 0;
    // The text of the right view's title strip.
    virtual void GetTitleText(QString* out) const = 0;
    // A key press with the widget that has the focus; key is the key with
    // its modifiers (QKeyCombination::toCombined). True when the pane
    // handled it. The container ORs the results.
    virtual bool PreTranslateMessage(QWidget* focus, int key) = 0;
    // The pane holds edits that were not taken yet.
    virtual bool IsModified() const = 0;
    // The pane's caption.
    virtual void GetCaption(QString* out) const = 0;
};

} // namespace orbica::panes
