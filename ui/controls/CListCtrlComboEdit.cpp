/*
 * Carries a mark from click or key to the model. A press on the row that already has the focus, or
 * F2 or Space, goes through OfferMarks to ShowInPlaceCombo, which lays a box over the cell and
 * remembers that cell in m_comboCell. The box reports its end once, through Finish and its
 * finished signal, and OnEndLabelEdit writes the text. A null text means no change all along this
 * path.
 */
#include "ui/controls/CListCtrlComboEdit.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace orbica::shell {

CInPlaceCombo::CInPlaceCombo(int item, int column, const QStringList& choices, int selected, QWidget* parent)
    : QComboBox(parent), m_item(item), m_column(column)
{
    setObjectName(QStringLiteral("CInPlaceCombo"));
    setEditable(false);
    addItems(choices);
    // addItems makes the first choice current, so the index is set after it; -1 then leaves the
    // box blank for a cell that holds none of the choices.
    setCurrentIndex(selected);
    if (parent)
        setFont(parent->font());
}

void CInPlaceCombo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_cancelled = true;
        Finish();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Finish();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void CInPlaceCombo::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // The open list takes the focus from the box; that is not the end.
    if (view() && view()->isVisible())
        return;
    Finish();
}

void CInPlaceCombo::hidePopup()
{
    QComboBox::hidePopup();
    Finish();
}

// Moving the focus away and hiding the box can raise focusOutEvent, which calls this again;
// m_finished keeps that from sending a second signal. deleteLater is used because the caller is
// still one of the box's own event handlers.
void CInPlaceCombo::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // Nothing chosen leaves the cell as it was, like Esc.
    emit finished(m_item, m_column, m_cancelled || currentIndex() < 0 ? QString() : currentText());
    if (parentWidget())
        parentWidget()->setFocus();
    hide();
    deleteLater();
}

CListCtrlComboEdit::CListCtrlComboEdit(QWidget* parent) : CListCtrlBase(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int CListCtrlComboEdit::HitTestCellEx(const QPoint& point, int* column) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return -1;
    if (column)
        *column = index.column();
    return index.row();
}

CInPlaceCombo* CListCtrlComboEdit::ShowInPlaceCombo(int item, int column, const QStringList& choices, int selected)
{
    if (item < 0 || item >= m_model->GetItemCount() || column < 0 || column >= m_model->columnCount())
        return nullptr;
    if (columnWidth(column) < MIN_COLUMN_WIDTH)
        return nullptr;
    const QModelIndex index = m_model->index(item, column);
    // Scrolled first, because visualRect gives viewport coordinates that change with the scroll
    // position.
    scrollTo(index);
    const QRect cell = visualRect(index);
    if (cell.isEmpty())
        return nullptr;
    if (m_combo)
        m_combo->deleteLater();
    const int left = cell.left() + 4;
    // Cut at the viewport's right edge: a cell at 100, 80 wide, gives left 104 and right 181 in a
    // wide view, but right 150 in a viewport 150 wide.
    const int right = std::min(left + cell.width() - 3, viewport()->width());
    m_combo = new CInPlaceCombo(item, column, choices, selected, viewport());
    m_comboCell = QPersistentModelIndex(index);
    m_combo->setGeometry(left, cell.top(), right - left, m_combo->sizeHint().height());
    connect(m_combo, &CInPlaceCombo::finished, this, &CListCtrlComboEdit::OnEndLabelEdit);
    m_combo->show();
    m_combo->setFocus();
    return m_combo;
}

void CListCtrlComboEdit::OnEndLabelEdit(int, int column, const QString& text)
{
    // The cell's row now; a row removed meanwhile takes the choice with it.
    if (!text.isNull() && m_comboCell.isValid() && m_comboCell.column() == column)
        m_model->SetItemText(m_comboCell.row(), column, text);
}

void CListCtrlComboEdit::mousePressEvent(QMouseEvent* event)
{
    // Read before the base class handles the press and moves the current index; afterwards a first
    // click would look like a second one.
    const QModelIndex wasCurrent = currentIndex();
    CListCtrlBase::mousePressEvent(event);
    int column = -1;
    const int row = HitTestCellEx(event->position().toPoint(), &column);
    if (row < 0)
        return;
    if (!wasCurrent.isValid() || wasCurrent.row() != row) {
        setCurrentIndex(m_model->index(row, column));
        return;
    }
    OfferMarks(row, column);
}

void CListCtrlComboEdit::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out so that it does not count as a modifier; with Shift, Ctrl or
    // Alt the key goes to the base class.
    const bool opens = (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Space) &&
                       (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QModelIndex current = currentIndex();
    if (opens && current.isValid() && OfferMarks(current.row(), current.column()))
        return;
    CListCtrlBase::keyPressEvent(event);
}

CInPlaceCombo* CListCtrlComboEdit::OfferMarks(int row, int column)
{
    if (column <= 0)
        return nullptr;
    const QString text = m_model->GetItemText(row, column);
    // The numbers are positions in the list passed below; -1 is for a cell that holds neither
    // mark.
    const int selected = text == MARK_YES ? 0 : (text == MARK_NO ? 1 : -1);
    return ShowInPlaceCombo(row, column, {MARK_YES, MARK_NO}, selected);
}

} // namespace orbica::shell
