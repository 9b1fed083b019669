// The thumbnail pane (pane type 7): the pictures of the folder the files
// pane lists, drawn from the thumbnails recorded in the entry's "thu"
// stream, with their dimensions, names and tooltips; Open and Show in
// folder reach the picture file when the disc or folder is at hand. Its
// rules live in ThumbnailPaneLogic.
//
// The pane shares the "thu" stream with whoever handed it over (a shared
// reference: it stays valid while the pane draws); each thumbnail is read
// and decoded once into a bounded cache, not on every paint.
#pragma once

#include "panes/thumbs/ThumbnailPaneLogic.h"
#include "ui/UIBaseListView.h"

#include <QString>

#include <memory>
#include <vector>

class QListView;
class QWidget;

namespace orbica::storage {
class ByteStream;
}

namespace orbica::panes {

class ThumbnailListModel;

class UIThumbnailView : public UIBaseListView {
public:
    static constexpr int LIST_ID = 2314;
    static constexpr unsigned CAPTION_ID = 591;
    static constexpr unsigned TITLE_ID = 592;
    static constexpr int TAB_IMAGE = 7;
    static constexpr int THUMBNAIL_BOX = 64;

    explicit UIThumbnailView(QWidget* owner);
    ~UIThumbnailView() override;

    // The pictures to show, the "thu" stream their records lie in (null:
    // none can be drawn) and the folder on disc they come from.
    void ShowPictures(std::shared_ptr<storage::ByteStream> thumbnails, std::vector<PictureInfo> pictures,
                      const QString& diskFolder);

    // UIBaseView: the pictures come through ShowPictures.
    int ShowContent(int, qintptr) override { return 1; }
    int GetPaneType() const override { return PANE_THUMBNAILS; }
    qintptr OnMessage(const shell::PrivateMessageEvent&) override { return 0; }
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

    // The words of a picture's tooltip in the interface language (the files
    // pane's picture rows show the same tooltip).
    static PictureTooltipLabels TooltipLabels();

    // The picture's file, or empty when it is not at hand.
    QString PictureFile(int index) const;
    // Opens the picture with the desktop's program for it (false when the
    // file is not at hand); shows its folder.
    bool OpenPicture(int index) const;
    bool ExplorePicture(int index) const;

    const std::vector<PictureInfo>& pictures() const { return m_pictures; }
    QListView* listView() const { return m_list; }

private:
    void ShowMenu(const QPoint& at);

    std::vector<PictureInfo> m_pictures;
    std::shared_ptr<storage::ByteStream> m_stream;
    QString m_diskFolder;
    QWidget* m_owner = nullptr;
    QListView* m_list = nullptr;
    ThumbnailListModel* m_model = nullptr;
    QString m_caption;
};

} // namespace orbica::panes
