// The rows of a report-view list: texts per column, a 32-bit item value and
// an image index per row. The list controls show it through their view;
// owners fill it. Rows live in one vector, so a list of 100,000 rows costs
// one allocation per row and scrolls without per-row widgets.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <functional>
#include <vector>

namespace orbica::shell {

class CListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Appends a column; returns its index.
    int InsertColumn(const QString& heading);
    // Inserts a row with the text of column 0 at row (clamped); returns the row.
    int InsertItem(int row, const QString& text, int image = 0);
    // Appends count empty rows at once (for large lists).
    void AppendRows(int count);
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool SetItemData(int row, quint32 value);
    quint32 GetItemData(int row) const;
    int GetItemImage(int row) const;
    bool SetItemImage(int row, int image);
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    // The icons shown for the image indexes (index 0: none).
    void SetImages(const QList<QIcon>& images) { m_images = images; }
    // Whether a cell may be edited; the list that shows the model decides.
    void SetEditablePredicate(std::function<bool(int row, int column)> predicate) { m_editable = std::move(predicate); }

private:
    struct Row {
        std::vector<QString> texts;  // one per column that was set
        quint32 data = 0;            // the owner's item value
        int image = 0;               // image index
    };
    std::vector<Row> m_rows;
    QStringList m_headings;
    QList<QIcon> m_images;
    std::function<bool(int, int)> m_editable;
};

} // namespace orbica::shell
