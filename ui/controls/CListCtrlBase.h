// The base of every report-view list of the program: a table view over a
// CListModel with a tooltip that shows the full text of a cell that does
// not fit its column, and column widths kept per list in the settings
// (section "cx_listctrl_cols/<list key>", items "cx_d").
//
// A cell code names a row and a column together: ((row + 1) << 16) | column.
// It is never 0, -1 means "no cell", and it keeps every row a 32-bit index
// can hold (the item is not cut to 8 or 16 bits).
#pragma once

#include "ui/controls/CListModel.h"

#include <QTableView>

namespace orbica::shell {

constexpr qint64 NO_CELL = -1;

constexpr qint64 MakeCellCode(int row, int column)
{
    return (static_cast<qint64>(row + 1) << 16) | static_cast<qint64>(column & 0xFFFF);
}
constexpr int CellCodeRow(qint64 code) { return static_cast<int>((code >> 16) - 1); }
constexpr int CellCodeColumn(qint64 code) { return static_cast<int>(code & 0xFFFF); }

class CListCtrlBase : public QTableView {
    Q_OBJECT
public:
    static constexpr const char* WIDTHS_SECTION = "cx_listctrl_cols";
    static constexpr const char* WIDTH_ITEM = "cx_d";
    static constexpr int MAX_TIP_WIDTH = 500;

    explicit CListCtrlBase(QWidget* parent = nullptr);
    // Saves the column widths when the list has a key.
    ~CListCtrlBase() override;

    CListModel* model() const { return m_model; }

    // Names the list in the settings; empty (the default): widths are kept nowhere.
    void SetListKey(const QString& key) { m_listKey = key; }
    const QString& listKey() const { return m_listKey; }
    // The id the list is known by in its owner's notifications.
    void SetControlId(int id) { m_controlId = id; }
    int controlId() const { return m_controlId; }

    // Appends a column of a width (pixels); returns its index.
    int InsertColumn(const QString& heading, int width = 100);

    // The cell code at a point; screen coordinates unless clientCoords
    // (then the view's viewport coordinates). NO_CELL when no row is there.
    qint64 HitTestCell(int x, int y, bool clientCoords) const;
    // The tooltip of a cell code: the cell's text when it is wider than the
    // room the cell draws it in (exactly as wide counts as too wide), else
    // empty; empty for 0,
    // NO_CELL or a code outside the list.
    virtual QString OnToolTipText(qint64 cellCode);

    // Column widths of the header, in column order, under the list key
    // (a single-column list saves none).
    void SaveColumnWidths();
    void LoadColumnWidths();

    // The width a text needs in the list's font.
    int GetTextWidth(const QString& text) const;
    // The width a cell's text is drawn in: its column less the cell's
    // margins and, where the row shows one, its icon. A wider text is cut.
    int AvailableTextWidth(int row, int column) const;

protected:
    bool viewportEvent(QEvent* event) override;

    CListModel* m_model;    // owned by the view (a child object)
    QString m_listKey;      // names the list in the settings
    int m_controlId = 0;    // the owner's id of the list
    QString m_toolTipText;  // the text last handed to the tooltip
};

// The first selected row of a list, -1 when none is selected.
int GetFirstSelectedItem(const QAbstractItemView* list);

} // namespace orbica::shell
