// The folders-and-files pane (pane type 3): lists one folder of the entry
// selected in the library tree, sub-folders first, then files, with the
// columns of the "UIDataListView" column set. Its rules live in
// FilesPaneLogic; this pane owns the list widget over them, follows and
// drives the folder tree and tells its container and the main window what
// it shows.
//
// File details (properties window, player and thumbnail records, tooltips)
// attach through FilesPaneLogic::SetFileDetailsHook and ActivateRow.
#pragma once

#include "ui/UIBaseListView.h"
#include "panes/files/FilesPaneLogic.h"
#include "panes/player/PlayerTrack.h"

#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class QPoint;
class QTreeView;
class QWidget;

namespace orbica::panes {

class CFolderView;
class UIPlayerView;

class UIDataListView : public UIBaseListView {
public:
    static constexpr int LIST_ID = 2310;
    static constexpr unsigned CAPTION_ID = 585;
    static constexpr int TAB_IMAGE = 3;

    UIDataListView(QWidget* owner, bool catalogueMode);
    ~UIDataListView() override;

    // UIBaseView: lParam is the entry's main content document
    // (CCatalogXmlDoc*), loaded by the container from the stream named by
    // the last SetLoadedStreamName.
    int ShowContent(int value, qintptr lParam) override;
    int GetPaneType() const override { return PANE_FOLDERS_FILES; }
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
    void SetSourceMode(int mode) override { m_sourceMode = mode; }
    int SetViewMode(int mode) override;
    int GetViewMode() const override { return m_viewMode; }
    int GetViewModes() const override { return 2; }
    void GetLocationText(QString* out) const override;

    void SetLoadedStreamName(const std::string& name) { m_streamName = name; }
    void SetFolderTree(CFolderView* tree) { m_folderTree = tree; }

    // Lists the folder named names from the entry's root down (none: the
    // root). rootName and categoryName, when not null, replace the texts of
    // the status line.
    void LoadFolderByNames(const std::vector<std::string>& names, const QString* rootName = nullptr,
                           const QString* categoryName = nullptr);
    // The same for the folder's path text "/A/B" ("" the entry's root).
    void LoadFolder(const QString& path, const QString* rootName = nullptr, const QString* categoryName = nullptr);
    // The folder tree's selection: the folder named names.
    void ShowFolderByNames(const std::vector<std::string>& names, const QString& rootName, const QString& categoryName);
    // Selects (and activates) the first item named name; its row or -1.
    int SelectItemByName(const QString& name);
    // A double click or Enter on row in column.
    void ActivateFromList(int row, int column);
    // The keyboard's and the row menu's moves: up a folder, back and
    // forward through the folders shown, and the own name of row edited in
    // place.
    void GoUp();
    void GoBack();
    void GoForward();
    void EditOwnName(int row);
    // A file row activated: the archive page shows its listing, or leaves;
    // a track is selected in the player, whose page comes to the front.
    void ActivateRow(int row);
    // The playable files of the listed folder, in the list's file order.
    std::vector<PlayerTrack> Tracks() const;
    // The player pane the container paired with this pane (null: none).
    void SetPlayerView(UIPlayerView* player);
    // The user's name of row's item; the main window learns that the
    // content document changed.
    bool RenameItem(int row, const QString& newName);
    // Writes a changed content document back; a failure is said and the
    // changes stay marked.
    bool SavePartDocument();
    void CloseThumbnailStream() {}
    void SortItems(int column, bool ascending);

    FilesPaneLogic& logic() { return m_logic; }
    const FilesPaneLogic& logic() const { return m_logic; }
    QTreeView* listView() const { return m_list; }
    QString diskFolderPath() const { return QString::fromStdString(m_logic.diskFolderPath()); }

private:
    void AfterListing(bool listed);
    void ShowRowMenu(const QPoint& position);
    // Lists the last folder of from, keeping the one shown now in to.
    void WalkHistory(std::vector<std::vector<std::string>>& from, std::vector<std::vector<std::string>>& to);
    QWidget* MainWindow() const;

    FilesPaneLogic m_logic;
    QWidget* m_owner = nullptr;
    QTreeView* m_list = nullptr;
    class FileListModel* m_model = nullptr;
    CFolderView* m_folderTree = nullptr;
    QPointer<QObject> m_player;   // the paired UIPlayerView, cleared when it goes
    int m_trackCount = 0;         // tracks met so far in the listing under way
    std::string m_streamName;     // the stream the container loaded for the next ShowContent
    QString m_caption;
    QString m_rootName;
    QString m_categoryName;
    bool m_catalogueMode = true;
    int m_sourceMode = SOURCE_CATALOGUE;
    int m_viewMode = 2;
    std::vector<std::vector<std::string>> m_back;    // folders shown before, the last one last
    std::vector<std::vector<std::string>> m_forward; // folders gone back from
    bool m_walkingHistory = false;
    bool m_folderShown = false;                      // a folder of this entry has been listed
};

} // namespace orbica::panes
