// The archive pane (pane type 8): the listing of one archive file of the
// entry, read from the entry's "arc" stream when the files pane activates
// the file, browsed folder by folder, with the archive's comment in a box
// below the list. Its rules live in ArchivePaneLogic; nothing is opened or
// extracted.
#pragma once

#include "panes/archive/ArchivePaneLogic.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "ui/UIBaseListView.h"

#include <QString>

class QPlainTextEdit;
class QSplitter;
class QTreeView;
class QWidget;

namespace orbica::panes {

class ArchiveListModel;

class UIArchiveListView : public UIBaseListView {
public:
    static constexpr int LIST_ID = 2315;
    static constexpr unsigned CAPTION_ID = 593;
    static constexpr int TAB_IMAGE = 8;
    static constexpr int DEFAULT_COMMENT_HEIGHT = 45;

    UIArchiveListView(QWidget* owner, bool catalogueMode);
    ~UIArchiveListView() override;

    // UIBaseView: lParam is the listing's offset in the "arc" stream of the
    // entry at the current tree position. The same entry and offset keep
    // the folder shown.
    int ShowContent(int kind, qintptr offset) override;
    int GetPaneType() const override { return PANE_ARCHIVE; }
    qintptr OnMessage(const shell::PrivateMessageEvent&) override { return 0; }
    int GetTabImage() const override { return TAB_IMAGE; }
    unsigned GetCaptionId() const override { return CAPTION_ID; }
    void Show(bool show) override;
    void SetRect(const QRect& rect) override;
    void GetTitleText(QString*) const override {}
    bool PreTranslateMessage(QWidget*, int) override { return false; }
    bool IsModified() const override { return false; }
    void GetCaption(QString* out) const override { *out = m_caption; }

    // UIBaseListView
    bool CanChangeDrive(int, QWidget*) override { return true; }
    int ShowDriveContent(int, qintptr) override { return 0; }
    void SetSourceMode(int) override {}
    int SetViewMode(int mode) override { return mode; }
    int GetViewMode() const override { return 2; }
    int GetViewModes() const override { return 2; }
    void GetLocationText(QString* out) const override { *out = QString::fromStdString(m_logic.LocationText()); }

    // Forgets the listing; the next ShowContent reads it again.
    void ClearListing();
    // Lists one folder of the loaded listing ("\A\B", "" the root).
    void ShowArchiveFolder(const QString& path);
    // Selects the first folder, else file, named name; its row or -1.
    int SelectItemByName(const QString& name);
    // A double click or Enter on row.
    void ActivateRow(int row);
    void SortByColumn(int column);

    const ArchivePaneLogic& logic() const { return m_logic; }
    QTreeView* listView() const { return m_list; }
    QPlainTextEdit* commentBox() const { return m_commentBox; }

private:
    void Refill();
    void ShowComment();
    void SendLocation();

    ArchivePaneLogic m_logic;
    QWidget* m_owner = nullptr;
    QSplitter* m_splitter = nullptr;
    QTreeView* m_list = nullptr;
    QPlainTextEdit* m_commentBox = nullptr;
    ArchiveListModel* m_model = nullptr;
    QString m_caption;
    library::CategoryPath m_categoryPath;
    uint16_t m_entryNumber = 0;
    int64_t m_offset = -1; // the listing shown; -1 none
    int m_commentHeight = 0;
};

} // namespace orbica::panes
