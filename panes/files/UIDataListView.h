// The folders-and-files pane (pane type 3): lists one folder of the entry
// selected in the library tree, sub-folders first, then files, with the
// columns of the "UIDataListView" column set. Its rules live in
// FilesPaneLogic; this pane owns the list widget over them, follows and
// drives the folder tree and tells its container and the main window what
// it shows.
//
// File details of single rows (tracks and pictures marked while a folder
// is listed, link state, picture tooltips, the file-properties window, the
// row menu and the files at hand on disc) live in UIDataListViewDetails.cpp
// over FileDetailsLogic.
#pragma once

#include "ui/UIBaseListView.h"
#include "panes/files/FileDetailsLogic.h"
#include "panes/files/FilesPaneLogic.h"
#include "panes/player/PlayerTrack.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QPoint;
class QTreeView;
class QWidget;

namespace orbica::panes {

class CDlgfileProps;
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
    // Own names can be given: catalogue mode, a library open for writing.
    bool CanRename() const;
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
    // changes stay marked (false). True when nothing waited to be written.
    bool SavePartDocument();
    // The library is left without saving: its names not written are given up.
    void DiscardUnsavedNames() { m_logic.DiscardUnsavedNames(); }
    void CloseThumbnailStream() {}

    // File details of single rows (a row of the list; negative file
    // indices for "..", folders and beyond the end).
    int FileIndexFromRow(int row) const { return m_logic.FileIndexFromRow(row); }
    bool CanActivateRow(int row, int* fileIndex) const;
    bool HasDocumentInfo(int row) const;
    bool GetRowLinkState(int row) const;
    // The properties window of a document or program row; false when the
    // row has no document kind or its element is gone.
    bool ShowFileProperties(int row);
    // The tooltip of a picture row; empty for other rows.
    QString BuildItemTooltip(int row) const;
    // The row's file (or folder) on the disc or folder at hand; empty when
    // it is not there or its name is no plain name.
    QString FileOnDisc(int row) const;
    // Opens the row's file with the desktop's program for it, after the
    // user agreed when it would run a program; shows its folder.
    bool OpenFileOnDisc(int row);
    bool ExploreFileOnDisc(int row);
    CDlgfileProps* propertiesWindow() const { return m_properties.get(); }
    const FileDetailsLogic& details() const { return m_details; }
    void SortItems(int column, bool ascending);

    FilesPaneLogic& logic() { return m_logic; }
    const FilesPaneLogic& logic() const { return m_logic; }
    QTreeView* listView() const { return m_list; }
    QString diskFolderPath() const { return QString::fromStdString(m_logic.diskFolderPath()); }

private:
    void AfterListing(bool listed);
    // The mount point of the drive that holds the entry's disc, else the
    // recorded location.
    std::string DiscLocation(const pugi::xml_node& entryElement, const std::string& recorded, int mediaType) const;
    void ShowRowMenu(const QPoint& position);
    // Lists the last folder of from, keeping the one shown now in to.
    void WalkHistory(std::vector<std::vector<std::string>>& from, std::vector<std::vector<std::string>>& to);
    QWidget* MainWindow() const;

    FilesPaneLogic m_logic;
    FileDetailsLogic m_details;
    FileDocumentRecords m_records;              // the properties window shows one of them
    std::unique_ptr<CDlgfileProps> m_properties; // created when first asked for
    QWidget* m_owner = nullptr;
    QTreeView* m_list = nullptr;
    class FileListModel* m_model = nullptr;
    CFolderView* m_folderTree = nullptr;
    QPointer<QObject> m_player;   // the paired UIPlayerView, cleared when it goes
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
