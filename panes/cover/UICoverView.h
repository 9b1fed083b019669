// The cover pane (pane type 5): the entry's cover picture from its "img"
// stream (or, in the add dialog's preview, a picture file), in a window
// with scroll bars, zoom steps and zoom to fit; the caption carries the
// zoom ("Cover:50%"). Its arithmetic lives in CoverZoomLogic.
//
// Pictures are decoded off the user-interface thread; the last few decoded
// covers are kept in a bounded cache, so going back to an entry shows its
// cover at once. A late result for a cover no longer asked for is dropped.
#pragma once

#include "panes/cover/CoverZoomLogic.h"
#include "ui/UIBaseListView.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollBar;

namespace orbica::panes {

class CoverWindow;

class UICoverView : public UIBaseListView {
public:
    static constexpr int WINDOW_ID = 2311;
    static constexpr unsigned CAPTION_ID = 542;
    static constexpr int TAB_IMAGE = 2;

    explicit UICoverView(QWidget* owner);
    ~UICoverView() override;

    // lParam is a CoverContent*: the picture in the library stream it names.
    int ShowContent(int kind, qintptr lParam) override;
    // lParam is a const QString*: a picture file's path.
    int ShowDriveContent(int drive, qintptr lParam) override;
    int GetPaneType() const override { return PANE_COVER_PICTURE; }
    qintptr OnMessage(const shell::PrivateMessageEvent&) override { return 0; }
    int GetTabImage() const override { return TAB_IMAGE; }
    unsigned GetCaptionId() const override { return CAPTION_ID; }
    void Show(bool show) override;
    void SetRect(const QRect& rect) override;
    void GetTitleText(QString* out) const override { out->clear(); }
    bool PreTranslateMessage(QWidget*, int) override { return false; }
    bool IsModified() const override { return false; }
    void GetCaption(QString* out) const override;

    bool CanChangeDrive(int, QWidget*) override { return true; }
    void SetSourceMode(int) override {}
    int SetViewMode(int mode) override { return mode; }
    int GetViewMode() const override { return 1; }
    int GetViewModes() const override { return 1; }
    void GetLocationText(QString*) const override {}

    CoverWindow* window() const { return m_window; }

private:
    // The main window's status pane 751: the files page's caption, two
    // blanks and the zoom ("Cover:50%"); nothing without that pane.
    void UpdateZoomText() const;

    CoverWindow* m_window = nullptr;
};

// The scrolling picture window.
class CoverWindow : public QWidget {
public:
    explicit CoverWindow(QWidget* parent);

    // Shows decoded (null: no picture); in fit mode it is fitted anew.
    void SetPicture(const QImage& picture);
    // Decodes bytes off the user-interface thread and shows the result;
    // key names the picture for the cache (empty: not cached).
    void ShowEncoded(const QByteArray& bytes, const QString& key);
    void ShowCached(const QString& key, bool* found);
    void Apply(CoverZoomLogic::Command command);
    // Called after every change of picture or zoom.
    std::function<void()> zoomShown;

    int zoom() const { return m_zoom; }
    bool fitMode() const { return m_fit; }
    const QImage& picture() const { return m_picture; }
    const CoverLayout& layout() const { return m_layout; }
    QScrollBar* horizontalBar() const { return m_horizontal; }
    QScrollBar* verticalBar() const { return m_vertical; }
    // Counts the pictures shown, for tests that wait for a decode.
    int shownCount() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The wheel and the keys scroll as the bars do: a line is a pixel, a
    // page the view's size; Home and End go to the ends.
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Relayout();
    void MakeZoomed();

    QImage m_picture; // full size
    QImage m_zoomed;  // at m_zoom, when not 100
    CoverLayout m_layout;
    QScrollBar* m_horizontal = nullptr;
    QScrollBar* m_vertical = nullptr;
    int m_zoom = 100;
    bool m_fit = true;
    int m_generation = 0;
    int m_shown = 0;
};

} // namespace orbica::panes
