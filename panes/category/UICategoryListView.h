// The category pane (pane type 2): the entries that lie directly in the
// category selected in the library tree, as a details list with sortable
// columns (view mode 2) or as cover pictures (view mode 1). A double click
// selects the entry in the library tree; Delete or the context menu deletes
// the selected entries. Its rules live in CategoryPaneLogic.
//
// Covers are read only for the icon view, decoded off the user-interface
// thread at the size shown, and kept in a bounded cache until the next show.
#pragma once

#include "panes/category/CategoryPaneLogic.h"
#include "ui/UIBaseListView.h"

#include <QString>

class QLabel;
class QListView;
class QStackedWidget;
class QTreeView;
class QWidget;

namespace orbica::panes {

class CategoryListModel;

class UICategoryListView : public UIBaseListView {
public:
    static constexpr int LIST_ID = 2312;
    static constexpr unsigned CAPTION_ID = 539;
    static constexpr int TAB_IMAGE = 1;
    static constexpr int COVER_SIZE = 100; // the icon view's picture box

    explicit UICategoryListView(QWidget* owner);
    ~UICategoryListView() override;

    // UIBaseView: both arguments are ignored; the pane shows the category
    // of the current tree position.
    int ShowContent(int value, qintptr lParam) override;
    int GetPaneType() const override { return PANE_CATEGORY_DISCS; }
    qintptr OnMessage(const shell::PrivateMessageEvent&) override { return 0; }
    int GetTabImage() const override { return TAB_IMAGE; }
    unsigned GetCaptionId() const override { return CAPTION_ID; }
    void Show(bool show) override;
    void SetRect(const QRect& rect) override;
    void GetTitleText(QString* out) const override { *out = QString::fromStdString(m_logic.categoryName()); }
    bool PreTranslateMessage(QWidget*, int) override { return false; }
    bool IsModified() const override { return false; }
    void GetCaption(QString* out) const override { *out = m_caption; }

    // UIBaseListView
    bool CanChangeDrive(int, QWidget*) override { return true; }
    int ShowDriveContent(int, qintptr) override { return 0; }
    void SetSourceMode(int mode) override { m_sourceMode = mode; }
    int SetViewMode(int mode) override;
    int GetViewMode() const override { return m_viewMode; }
    int GetViewModes() const override { return 3; }
    void GetLocationText(QString*) const override {}

    // A double click on a row: the library tree selects that entry.
    void OpenRow(int row);
    // Asks, then deletes the selected entries with their streams.
    void DeleteSelectedEntries();
    // One selected row: the bottom bar, when it holds the property page,
    // shows that entry's page (several rows leave it as it is).
    void ShowSelectedEntryPage();
    void SortByColumn(int column);

    const CategoryPaneLogic& logic() const { return m_logic; }
    QTreeView* detailsView() const { return m_details; }
    QListView* iconView() const { return m_icons; }
    // The reason the category could not be listed; empty when it was.
    QString failureText() const;
    // Rows selected in the view that shows, in list order.
    std::vector<int> SelectedRows() const;

private:
    QWidget* MainWindow() const;
    void Refill();
    // The list in the view mode's form, or the reason it cannot be listed.
    void ShowCurrentForm();

    CategoryPaneLogic m_logic;
    QWidget* m_owner = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTreeView* m_details = nullptr;
    QListView* m_icons = nullptr;
    QLabel* m_failure = nullptr;
    CategoryListModel* m_model = nullptr;
    QString m_caption;
    int m_sourceMode = SOURCE_CATALOGUE;
    int m_viewMode = 2;
};

} // namespace orbica::panes
