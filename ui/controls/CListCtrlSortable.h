// A list whose owner sorts: a click on a column header moves the sort
// indicator and tells the notify window (WM_USER+131, the list's id); the
// list itself never reorders rows. Chosen columns can be edited in place;
// the owner hears of an edit's begin (WM_USER+108 with lParam WM_USER+110)
// and of a changed text (WM_USER+108, lParam WM_USER+111, wParam the
// packed cell). Cells of columns that cannot be edited are drawn grey,
// columns of the bold mask in bold.
//
// The edited cell travels losslessly: wParam holds the row in its low 32
// bits and the column in the bits above (EditedRow, EditedColumn).
#pragma once

#include "ui/controls/CListCtrlBase.h"

namespace orbica::shell {

constexpr quint64 PackEditedCell(int row, int column)
{
    return (static_cast<quint64>(static_cast<quint32>(column)) << 32) | static_cast<quint32>(row);
}
constexpr int EditedRow(quint64 wParam) { return static_cast<int>(static_cast<quint32>(wParam)); }
constexpr int EditedColumn(quint64 wParam) { return static_cast<int>(wParam >> 32); }

class CListCtrlSortable : public CListCtrlBase {
    Q_OBJECT
public:
    static constexpr QRgb READ_ONLY_COLOUR = 0xEFEFEF;
    static constexpr int MAX_EDIT_CHARS = 510;

    explicit CListCtrlSortable(QWidget* parent = nullptr);
    ~CListCtrlSortable() override;

    // Shows the indicator on the sort column, then loads the widths when
    // the list has a key.
    void InitSortHeader();

    int sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }
    void SetSortColumn(int column, bool ascending);

    // Bit n: column n may be edited (0: none).
    void SetEditableMask(quint32 mask) { m_editableMask = mask; }
    quint32 editableMask() const { return m_editableMask; }
    void SetBoldMask(quint32 mask) { m_boldMask = mask; viewport()->update(); }
    quint32 boldMask() const { return m_boldMask; }
    // Kept for the owner; the list does not use it.
    void SetOwnerMask(quint32 mask) { m_ownerMask = mask; }
    quint32 ownerMask() const { return m_ownerMask; }
    // On: only rows whose item value has bit 31 set may be edited.
    void SetItemGate(bool on) { m_itemGate = on; }
    // Where notifications go; null: the parent widget.
    void SetNotifyWindow(QObject* window) { m_notifyWindow = window; }
    QObject* notifyWindow() const;

    // Whether the cell may be edited under the masks and the gate.
    bool IsCellEditable(int row, int column) const;
    // Whether the cell is drawn with the list's background (else grey).
    bool IsCellWhite(int row, int column) const;
    int editedRow() const { return m_editedRow; }
    int editedColumn() const { return m_editedColumn; }

    // The edit protocol, called by the list's delegate: begin records the
    // cell and the starting text and tells the owner; end stores a changed
    // text and tells the owner. rowNow: where the edited row is now, when
    // rows were added or removed above it meanwhile (-1: where it began).
    void OnBeginLabelEdit(int row, int column, const QString& text);
    void OnEndLabelEdit(const QString& text, bool cancelled = false, int rowNow = -1);

protected:
    void OnColumnClick(int column);
    bool m_ascending = true;
    int m_sortColumn = 0;
    quint32 m_editableMask = 0;
    quint32 m_boldMask = 0;
    quint32 m_ownerMask = 0;
    int m_editedColumn = -1;
    int m_editedRow = -1;
    bool m_itemGate = false;
    QString m_startingText;
    QObject* m_notifyWindow = nullptr;
};

} // namespace orbica::shell
