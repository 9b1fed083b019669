// A list whose cells in columns 1 and up hold one of two marks, "√" or
// "X", chosen from a drop-down that opens over the clicked cell of the
// focused row (or over the current cell with F2 or Space). Esc leaves the
// cell as it was; Enter, closing the list or moving the focus elsewhere
// stores the shown mark.
#pragma once

#include "ui/controls/CListCtrlBase.h"

#include <QComboBox>
#include <QPointer>

namespace orbica::shell {

class CInPlaceCombo : public QComboBox {
    Q_OBJECT
public:
    static constexpr int CONTROL_ID = 605;
    CInPlaceCombo(int item, int column, const QStringList& choices, int selected, QWidget* parent);

    int item() const { return m_item; }
    int column() const { return m_column; }
    bool cancelled() const { return m_cancelled; }

signals:
    // The choice ended: text is the shown mark, or null when cancelled.
    void finished(int item, int column, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hidePopup() override;

private:
    void Finish();
    int m_item;
    int m_column;
    bool m_cancelled = false;
    bool m_finished = false;
};

class CListCtrlComboEdit : public CListCtrlBase {
    Q_OBJECT
public:
    static inline const QString MARK_YES = QStringLiteral("\u221A");
    static inline const QString MARK_NO = QStringLiteral("X");
    static constexpr int MIN_COLUMN_WIDTH = 10;

    explicit CListCtrlComboEdit(QWidget* parent = nullptr);

    // Opens the drop-down over a cell; null when the cell cannot be shown or
    // its column is narrower than MIN_COLUMN_WIDTH.
    CInPlaceCombo* ShowInPlaceCombo(int item, int column, const QStringList& choices, int selected);
    // The row at a point (viewport coordinates) and its column; -1 when none.
    int HitTestCellEx(const QPoint& point, int* column) const;
    CInPlaceCombo* openCombo() const { return m_combo; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // F2 or Space opens the drop-down on the current cell, as a click would.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Offers the two marks over a cell of column 1 and up.
    CInPlaceCombo* OfferMarks(int row, int column);
    void OnEndLabelEdit(int item, int column, const QString& text);
    QPointer<CInPlaceCombo> m_combo;
    QPersistentModelIndex m_comboCell; // its cell, wherever rows added or removed meanwhile put it
};

} // namespace orbica::shell
