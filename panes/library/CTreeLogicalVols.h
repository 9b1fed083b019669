// The library tree of the left bar: the open library's categories and
// entries. A selection sets theCurrentPosition and tells the main window to
// show the node; the tree is also where the library is rearranged (new
// category, rename in place, cut and paste, drag and drop, delete). Its rules live in LibraryTreeLogic; this
// widget mirrors that tree item for item, making items a level ahead of the
// branches the user opened (a large library opens without an item for each
// of its entries): each item holds its number in Qt::UserRole and its image
// index in Qt::UserRole + 1. A branch the logic has not filled yet shows its
// expander and is filled as it opens.
#pragma once

#include "panes/library/LibraryTreeLogic.h"
#include "panes/tree/PaneTree.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>

#include <functional>

class QTabWidget;

namespace orbica::shell {
class CLibraryController;
}

namespace orbica::panes {

class CFolderView;

class CTreeLogicalVols : public QTreeWidget, private PaneTree::Observer {
    Q_OBJECT
public:
    static constexpr int CONTROL_ID = 4102;

    explicit CTreeLogicalVols(QWidget* parent = nullptr);
    ~CTreeLogicalVols() override;

    void SetLibrary(shell::CLibraryController* controller);
    void SetMediaTypeStrip(const QPixmap& strip);
    // The library bar's tabs (tab 1 is the folder tree's) and the folder tree.
    void SetLibraryTabs(QTabWidget* tabs, CFolderView* folderTree);
    CFolderView* folderTree() const { return m_folderTree; }

    // Rebuilds the items from the open library; false (and the root alone)
    // when there is no catalogue. The root is then selected.
    bool Rebuild(const QString& libraryTitle);
    // The categories whose branches are open, and opening them again (a
    // path that no longer exists is passed over).
    std::vector<library::CategoryPath> ExpandedPaths() const;
    void ExpandPaths(const std::vector<library::CategoryPath>& paths);
    void ClearTree();
    bool isBuilt() const { return m_built; }
    QStringList DescribeItems() const;

    // Selects the entry, else the deepest category found, else the root.
    void SelectItemByPosition(const library::CategoryPath& path, uint16_t entry);
    // The selection handling again for the caret item.
    void ReselectCurrent();
    QString GetSelectionPathText(const QString& separator) const;

    bool IsChildItem(const QTreeWidgetItem* item) const;
    bool CanMoveMarkedItemTo(const QTreeWidgetItem* item) const;
    void MarkItemForMove(const QTreeWidgetItem* item);
    void MoveMarkedItem(const QTreeWidgetItem* target);
    // Asks, then deletes; true when the node left the library.
    bool DeleteItem(const QTreeWidgetItem* item);
    // A new category below the selection's category (asks for its name).
    void OnNewCategory();
    // The selected category's name and description through the category
    // dialog, stored together; asks again while the name is refused.
    void OnCategoryProperties();
    // The selected entry's folder (or disc) can be read again: the
    // condition of the update command.
    bool IsSelectionSourceAvailable() const;

    LibraryTreeLogic& logic() { return m_logic; }
    // The item of node, made (with those on its way down) when it was not
    // yet: items are made a level ahead of what the user opened.
    QTreeWidgetItem* ItemOf(const PaneTree::Node* node);
    PaneTree::Node* NodeOf(const QTreeWidgetItem* item) const;

    // Asks for a new category's name and comment; replaced by tests.
    using CategoryPrompt = std::function<bool(QString* name, QString* description)>;
    void SetCategoryPrompt(CategoryPrompt prompt) { m_categoryPrompt = std::move(prompt); }

signals:
    // The status bar text for the selection.
    void statusTextChanged(const QString& text);
    // The context menu asks for the category properties command.
    void categoryPropertiesRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // PaneTree::Observer: the items follow the logic's tree.
    void beginReset() override {}
    void endReset() override;
    void beginInsert(PaneTree::Node* parent, int first, int last) override;
    void endInsert() override;
    void beginRemove(PaneTree::Node* parent, int first, int last) override;
    void endRemove() override;
    void beginReorder(PaneTree::Node*) override {}
    void endReorder(PaneTree::Node* parent) override;
    void nodeChanged(PaneTree::Node* node) override;
    // The item made so far, or nullptr.
    QTreeWidgetItem* FindItem(const PaneTree::Node* node) const { return m_items.value(node, nullptr); }
    QTreeWidgetItem* MakeItem(PaneTree::Node* node);
    // Items for node's children (once), and for theirs: what shows when
    // node opens, and their expand marks.
    void FillChildren(const PaneTree::Node* node);
    void FillAhead(const PaneTree::Node* node);
    // The branch opens: the logic's children and theirs made (those still
    // pending), then the items.
    void OpenBranch(PaneTree::Node* node);
    // The expander of node's item: shown while it has children without items.
    void UpdateIndicator(const PaneTree::Node* node);
    void Forget(QTreeWidgetItem* item);
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void OnCurrentItemChanged(QTreeWidgetItem* current);
    void OnItemExpanded(QTreeWidgetItem* item);
    void ExpandByCode(QTreeWidgetItem* item);

    bool OnEndLabelEdit(PaneTree::Node* node, const QString& text);
    void SetCurrentPosition(const PaneTree::Node* node, bool force);
    void NotifyRightView(const PaneTree::Node* node, bool force);
    void UpdateViewsForSelection(const PaneTree::Node* node);
    void ShowFolderTab(bool show);
    void AfterLibraryChange(bool saveNow);
    QString Title() const { return m_title; }

    LibraryTreeLogic m_logic;
    QHash<const PaneTree::Node*, QTreeWidgetItem*> m_items; // the item of each node made so far
    QSet<const PaneTree::Node*> m_filled;                     // nodes whose children all have items
    QList<QIcon> m_icons;                                     // media-type icons by image index
    PaneTree::Node* m_insertParent = nullptr;                 // between beginInsert and endInsert
    PaneTree::Node* m_removeParent = nullptr;                 // between beginRemove and endRemove
    int m_insertFirst = 0;
    int m_insertLast = -1;
    int m_mirroring = 0;                                      // the items are being changed by the tree
    int m_expandingByCode = 0;                                // expansions made here, not by the user
    bool m_sortingOnExpand = false;                           // guards the expansion handler
    shell::CLibraryController* m_controller = nullptr;
    QPointer<QTabWidget> m_tabs;
    CFolderView* m_folderTree = nullptr;
    QString m_title;
    bool m_built = false;
    bool m_rebuildCounts = false;                             // Rebuild is selecting: its counts hold
    CategoryPrompt m_categoryPrompt;
};

} // namespace orbica::panes
