// The folder tree of the left bar's second tab: the folders of the entry
// selected in the library tree, one level ahead of what was opened. It and
// the files pane follow each other: selecting a folder here lists it there,
// and every listing there selects its folder here. The rules live in
// FolderTreeLogic; this is the view over it.
#pragma once

#include "panes/library/FolderTreeLogic.h"
#include "panes/tree/PaneTreeModel.h"

#include <QTreeView>

namespace orbica::panes {

class UIDataListView;

class CFolderView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int CONTROL_ID = 4103;

    explicit CFolderView(QWidget* parent = nullptr);
    ~CFolderView() override;

    // Pairs the tree with the files pane (null unpairs).
    void SetFilesPane(UIDataListView* pane);
    UIDataListView* filesPane() const { return m_filesPane; }

    // A bare root "[category]label" for the entry.
    void ShowDisc(const QString& label, const QString& categoryName);
    // Selects the root, which lists the entry's top folder.
    void SelectRoot();
    // After the files pane listed the folder names: that folder's item
    // (made on the way) gets its sub-folders and is selected.
    void FolderListed(const std::vector<std::string>& names, const std::vector<FolderLevelEntry>& level);

    FolderTreeLogic& logic() { return m_logic; }
    PaneTreeModel* treeModel() const { return m_model; }
    // The names of the selected folder, outermost first.
    std::vector<std::string> SelectedNames() const;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void OnExpanded(const QModelIndex& index);

    FolderTreeLogic m_logic;
    PaneTreeModel* m_model = nullptr;
    UIDataListView* m_filesPane = nullptr;
    bool m_syncing = false;    // a selection made by the files pane's listing
    bool m_expanding = false;  // guards the expansion handler
};

} // namespace orbica::panes
