#include "panes/library/CFolderView.h"

#include "panes/files/UIDataListView.h"

#include <QApplication>
#include <QStyle>

namespace orbica::panes {

CFolderView::CFolderView(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("FolderTree"));
    m_model = new PaneTreeModel(m_logic.tree(), this);
    QIcon folder = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    m_model->SetIcons({QIcon(), folder});
    setModel(m_model);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEnabled(false); // the library tree enables it for an entry
    connect(this, &QTreeView::expanded, this, &CFolderView::OnExpanded);
}

CFolderView::~CFolderView() = default;

void CFolderView::SetFilesPane(UIDataListView* pane)
{
    m_filesPane = pane;
    m_logic.SetFilesPane(pane ? &pane->logic() : nullptr);
    if (pane)
        pane->SetFolderTree(this);
}

void CFolderView::ShowDisc(const QString& label, const QString& categoryName)
{
    m_logic.ShowDisc(label.toStdString(), categoryName.toStdString());
}

void CFolderView::SelectRoot()
{
    QModelIndex root = m_model->IndexOf(m_logic.root());
    if (currentIndex() == root)
        currentChanged(root, root); // list the top folder again for the new entry
    else
        setCurrentIndex(root);
}

void CFolderView::FolderListed(const std::vector<std::string>& names, const std::vector<FolderLevelEntry>& level)
{
    if (!m_logic.root())
        return;
    PaneTree::Node* node = m_logic.FindItemByNames(names);
    m_logic.SyncItem(node, level);
    QModelIndex index = m_model->IndexOf(node);
    m_syncing = true;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    expand(index);
    setCurrentIndex(index);
    m_syncing = false;
}

std::vector<std::string> CFolderView::SelectedNames() const
{
    return FolderTreeLogic::GetItemNames(m_model->NodeOf(currentIndex()));
}

void CFolderView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (m_syncing || !m_filesPane || !current.isValid())
        return;
    m_filesPane->ShowFolderByNames(FolderTreeLogic::GetItemNames(m_model->NodeOf(current)),
                                   QString::fromStdString(m_logic.label()),
                                   QString::fromStdString(m_logic.categoryName()));
}

void CFolderView::OnExpanded(const QModelIndex& index)
{
    if (m_expanding)
        return;
    m_expanding = true;
    m_logic.OnItemExpanding(m_model->NodeOf(index));
    m_expanding = false;
}

} // namespace orbica::panes
