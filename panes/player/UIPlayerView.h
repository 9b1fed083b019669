// The media-player pane (pane type 6) of the right view: the playable
// files of the folder the files pane lists, in a track list on the left,
// the tags of the selected track on the media page (MEDIA) at the top
// right, and the player strip (play, pause, stop, shuffle, repeat, the
// position) below it. What plays when lives in PlayerQueue; the player is
// Qt Multimedia (QtMediaBackend). Rows whose file is at hand show in gold.
#pragma once

#include "panes/player/PlayerQueue.h"
#include "ui/UIBaseListView.h"

#include <QObject>
#include <QPointer>
#include <QSplitter>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QSlider;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace orbica::shell {
class CHtmlCtrl;
}

namespace orbica::panes {

class QtMediaBackend;

class UIPlayerView : public QObject, public UIBaseListView {
    Q_OBJECT
public:
    static constexpr int PAGE_ID = 2313;
    static constexpr int LIST_ID = 2317;
    static constexpr unsigned CAPTION_ID = 589;
    static constexpr unsigned TITLE_ID = 590;
    static constexpr int TAB_IMAGE = 6;
    static constexpr int STRIP_HEIGHT = 36;

    explicit UIPlayerView(QWidget* owner);
    ~UIPlayerView() override;

    // The folder's tracks (copied: the pane owns them) and its path on disk.
    void ShowTracks(std::vector<PlayerTrack> tracks, const QString& diskFolder);
    // "3 tracks" in the interface language; empty for none.
    static QString TrackCountText(int count);
    // Selects the row of the file named name (a file activated in the files pane).
    bool SelectTrackByName(const QString& name);

    // UIBaseView: the tracks come through ShowTracks.
    int ShowContent(int, qintptr) override { return 1; }
    int GetPaneType() const override { return PANE_MEDIA_PLAYER; }
    qintptr OnMessage(const shell::PrivateMessageEvent& message) override;
    int GetTabImage() const override { return TAB_IMAGE; }
    unsigned GetCaptionId() const override { return CAPTION_ID; }
    void Show(bool show) override;
    void SetRect(const QRect& rect) override;
    void GetTitleText(QString* out) const override;
    bool PreTranslateMessage(QWidget*, int) override { return false; }
    bool IsModified() const override { return false; }
    void GetCaption(QString* out) const override { *out = m_caption; }

    // UIBaseListView
    bool CanChangeDrive(int, QWidget*) override { return true; }
    int ShowDriveContent(int, qintptr) override { return 0; }
    void SetSourceMode(int) override {}
    int SetViewMode(int mode) override { return mode; }
    int GetViewMode() const override { return 1; }
    int GetViewModes() const override { return 1; }
    void GetLocationText(QString*) const override {}

    PlayerQueue& queue() { return m_queue; }
    QtMediaBackend* backend() const { return m_backend; }
    QTreeWidget* trackList() const { return m_list; }
    shell::CHtmlCtrl* page() const { return m_page; }
    QToolButton* playButton() const { return m_play; }
    QToolButton* shuffleButton() const { return m_shuffle; }
    QToolButton* repeatButton() const { return m_repeat; }

private:
    void FillRows();
    void ShowTrackInfo(int row);
    void FillLabels();
    void SelectRow(int row);
    void UpdateStrip(qint64 position, qint64 duration);
    void UpdateButtons();

    QWidget* m_owner;
    QPointer<QSplitter> m_outer;        // owns every widget below; the owner may delete it first
    QSplitter* m_inner;
    QTreeWidget* m_list;
    shell::CHtmlCtrl* m_page;
    QWidget* m_strip;
    QToolButton* m_play;
    QToolButton* m_pause;
    QToolButton* m_stop;
    QToolButton* m_shuffle;
    QToolButton* m_repeat;
    QSlider* m_position;
    QSlider* m_volume;
    QLabel* m_time;
    PlayerQueue m_queue;
    QtMediaBackend* m_backend;
    QString m_caption;
    QString m_folder;                   // the folder on disk of the tracks shown
    QString m_listFile, m_shuffledFile; // the playlists, in the temporary folder
    int m_sortColumn = PlayerQueue::COLUMN_NUMBER;
    bool m_ascending = true;
    bool m_labelsFilled = false;
    bool m_shown = false;
};

} // namespace orbica::panes
