/*
 * Holds the rows of a report list and answers the view's queries from them. Views come in through
 * data, setData and flags, owners through the Insert, Set and Get methods; both end at the same
 * m_rows, and an in-place edit takes the owner's path through SetItemText. Changes to rows,
 * columns, texts and images are announced with the model signals, so an attached view follows
 * without being told separately.
 */
#include "ui/controls/CListModel.h"

namespace orbica::shell {

int CListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : GetItemCount(); }

int CListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

QVariant CListModel::data(const QModelIndex& index, int role) const
{
    // The column needs no check here, since GetItemText returns an empty string for one that is
    // out of range.
    if (!index.isValid() || index.row() >= GetItemCount())
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return GetItemText(index.row(), index.column());
    case Qt::DecorationRole:
        // Image 0 means no icon, so m_images[0] is never shown; an index past the list gives no
        // icon either.
        if (index.column() == 0 && row.image > 0 && row.image < m_images.size())
            return m_images[row.image];
        return {};
    default:
        return {};
    }
}

bool CListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    return SetItemText(index.row(), index.column(), value.toString());
}

QVariant CListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headings.size())
        return m_headings[section];
    return {};
}

Qt::ItemFlags CListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The predicate is asked anew on each call, so a changed rule applies without touching the
    // model. Without a predicate every cell is read-only.
    if (index.isValid() && m_editable && m_editable(index.row(), index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

int CListModel::InsertColumn(const QString& heading)
{
    const int column = static_cast<int>(m_headings.size());
    beginInsertColumns({}, column, column);
    m_headings.append(heading);
    endInsertColumns();
    return column;
}

int CListModel::InsertItem(int row, const QString& text, int image)
{
    // Clamping turns any row into a legal position: with 3 rows, -1 inserts at 0 and 99 appends at
    // 3.
    row = std::clamp(row, 0, GetItemCount());
    beginInsertRows({}, row, row);
    Row added;
    added.texts.push_back(text);
    added.image = image;
    m_rows.insert(m_rows.begin() + row, std::move(added));
    endInsertRows();
    return row;
}

void CListModel::AppendRows(int count)
{
    if (count <= 0)
        return;
    // The announced range is inclusive: 3 rows and a count of 2 announce rows 3 to 4.
    beginInsertRows({}, GetItemCount(), GetItemCount() + count - 1);
    m_rows.resize(m_rows.size() + static_cast<size_t>(count));
    endInsertRows();
}

bool CListModel::SetItemText(int row, int column, const QString& text)
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= columnCount())
        return false;
    std::vector<QString>& texts = m_rows[row].texts;
    // A row stores texts only up to the highest column set. Setting column 3 of a row with one
    // text grows it to four, with columns 1 and 2 empty.
    if (texts.size() <= static_cast<size_t>(column))
        texts.resize(static_cast<size_t>(column) + 1);
    texts[column] = text;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QString CListModel::GetItemText(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0)
        return {};
    const std::vector<QString>& texts = m_rows[row].texts;
    return static_cast<size_t>(column) < texts.size() ? texts[column] : QString();
}

bool CListModel::SetItemData(int row, quint32 value)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    // No signal is sent, because data() does not expose the item value to views.
    m_rows[row].data = value;
    return true;
}

quint32 CListModel::GetItemData(int row) const { return row >= 0 && row < GetItemCount() ? m_rows[row].data : 0; }

int CListModel::GetItemImage(int row) const { return row >= 0 && row < GetItemCount() ? m_rows[row].image : 0; }

bool CListModel::SetItemImage(int row, int image)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    m_rows[row].image = image;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::DecorationRole});
    return true;
}

void CListModel::DeleteAllItems()
{
    // A reset makes views drop their indexes and selection; headings and images stay.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

} // namespace orbica::shell
