#include "panes/tree/PaneTreeModel.h"
#include "ui/controls/OneLineText.h"

#include <QFont>
#include <QPixmap>

namespace orbica::panes {

PaneTreeModel::PaneTreeModel(PaneTree& tree, QObject* parent) : QAbstractItemModel(parent), m_tree(tree)
{
    m_tree.SetObserver(this);
}

PaneTreeModel::~PaneTreeModel()
{
    if (m_tree.observer() == this)
        m_tree.SetObserver(nullptr);
}

QList<QIcon> PaneTreeModel::CutStrip(const QPixmap& strip)
{
    QList<QIcon> icons;
    for (int x = 0; x + 16 <= strip.width(); x += 16)
        icons.append(QIcon(strip.copy(x, 0, 16, 16)));
    return icons;
}

PaneTree::Node* PaneTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<PaneTree::Node*>(index.internalPointer()) : nullptr;
}

QModelIndex PaneTreeModel::IndexOf(const PaneTree::Node* node) const
{
    if (!node)
        return {};
    return createIndex(node->row(), 0, const_cast<PaneTree::Node*>(node));
}

QModelIndex PaneTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid()) {
        if (row == 0 && m_tree.root())
            return createIndex(0, 0, m_tree.root());
        return {};
    }
    PaneTree::Node* node = NodeOf(parent);
    if (!node || row >= static_cast<int>(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[row].get());
}

QModelIndex PaneTreeModel::parent(const QModelIndex& child) const
{
    PaneTree::Node* node = NodeOf(child);
    if (!node || !node->parent)
        return {};
    return IndexOf(node->parent);
}

int PaneTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_tree.root() ? 1 : 0;
    PaneTree::Node* node = NodeOf(parent);
    return node ? static_cast<int>(node->children.size()) : 0;
}

bool PaneTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return rowCount(parent) > 0;
    PaneTree::Node* node = NodeOf(parent);
    return node && node->hasChildren();
}

bool PaneTreeModel::canFetchMore(const QModelIndex& parent) const
{
    PaneTree::Node* node = NodeOf(parent);
    return node && node->childrenPending;
}

void PaneTreeModel::fetchMore(const QModelIndex& parent)
{
    m_tree.FillChildren(NodeOf(parent));
}

QVariant PaneTreeModel::data(const QModelIndex& index, int role) const
{
    PaneTree::Node* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return orbica::ui::OneLineText(QString::fromStdString(node->text));
    case Qt::EditRole:
        return QString::fromStdString(node->text);
    case Qt::DecorationRole:
        if (node->image >= 0 && node->image < m_icons.size())
            return m_icons[node->image];
        return {};
    case Qt::FontRole:
        if (node->bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags PaneTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (NodeOf(index)->parent) {
        flags |= Qt::ItemIsDragEnabled;
        if (m_editHandler)
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool PaneTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    PaneTree::Node* node = NodeOf(index);
    if (role != Qt::EditRole || !node || !node->parent || !m_editHandler)
        return false;
    return m_editHandler(node, value.toString());
}

void PaneTreeModel::beginInsert(PaneTree::Node* parent, int first, int last)
{
    beginInsertRows(IndexOf(parent), first, last);
}

void PaneTreeModel::beginRemove(PaneTree::Node* parent, int first, int last)
{
    beginRemoveRows(IndexOf(parent), first, last);
}

void PaneTreeModel::endReorder(PaneTree::Node*)
{
    // Persistent indexes follow their nodes to their new rows.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex& index : persistent)
        moved.append(IndexOf(NodeOf(index)));
    changePersistentIndexList(persistent, moved);
    emit layoutChanged();
}

void PaneTreeModel::nodeChanged(PaneTree::Node* node)
{
    QModelIndex index = IndexOf(node);
    emit dataChanged(index, index);
}

} // namespace orbica::panes
