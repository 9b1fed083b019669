/*
 * Turns header clicks into a sort order and cell edits into model changes, and tells
 * notifyWindow() of both; the rows themselves are not sorted here. An edit runs from createEditor
 * through setEditorData to OnBeginLabelEdit, and back through setModelData to OnEndLabelEdit.
 * m_editedRow is 0 or more just while an edit is open, and destroyEditor uses it to close an edit
 * that was not committed.
 */
#include "ui/controls/CListCtrlSortable.h"

#include "ui/controls/ControlMessages.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace orbica::shell {

namespace {

// Draws the grey and bold cells and runs the edit protocol around the
// line editor.
class SortableDelegate : public QStyledItemDelegate {
public:
    explicit SortableDelegate(CListCtrlSortable* list) : QStyledItemDelegate(list), m_list(list) {}

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!m_list->IsCellWhite(index.row(), index.column()))
            option->backgroundBrush = QColor::fromRgb(CListCtrlSortable::READ_ONLY_COLOUR);
        if (index.column() < 32 && (m_list->boldMask() >> index.column()) & 1)
            option->font.setBold(true);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setMaxLength(CListCtrlSortable::MAX_EDIT_CHARS);
        editor->setFrame(false);
        editor->installEventFilter(const_cast<SortableDelegate*>(this));
        return editor;
    }
    // The begun property limits this to one run per editor, as a later refresh would overwrite
    // what the user has typed. It is set before the begin message, whose receiver may change the
    // cell.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* line = static_cast<QLineEdit*>(editor);
        // Called again whenever the cell changes while its editor is open.
        if (line->property("begun").toBool())
            return;
        line->setProperty("begun", true);
        line->setText(m_list->model()->GetItemText(index.row(), index.column()));
        m_list->OnBeginLabelEdit(index.row(), index.column(), line->text());
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // The view's index of the editor follows rows added or removed meanwhile.
        m_list->OnEndLabelEdit(static_cast<QLineEdit*>(editor)->text(), false, index.row());
    }
    // After a commit OnEndLabelEdit has already set the row to -1, so the test keeps the edit from
    // ending twice.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        // Esc leaves through here without setModelData: the edit ends unchanged.
        if (m_list->editedRow() >= 0)
            m_list->OnEndLabelEdit(QString(), true);
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Esc undoes the last change and keeps the edit open.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (auto* line = qobject_cast<QLineEdit*>(object)) {
                line->undo();
                // Consumed here, as the base class's filter would close the editor on this key.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    CListCtrlSortable* m_list;
};

} // namespace

CListCtrlSortable::CListCtrlSortable(QWidget* parent) : CListCtrlBase(parent)
{
    setItemDelegate(new SortableDelegate(this));
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_model->SetEditablePredicate([this](int row, int column) { return IsCellEditable(row, column); });
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CListCtrlSortable::OnColumnClick);
}

CListCtrlSortable::~CListCtrlSortable() = default;

QObject* CListCtrlSortable::notifyWindow() const { return m_notifyWindow ? m_notifyWindow : parent(); }

// Call it when the columns are in place and the list key is set, since the widths are loaded
// column by column under that key.
void CListCtrlSortable::InitSortHeader()
{
    horizontalHeader()->setSortIndicator(m_sortColumn, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (!m_listKey.isEmpty())
        LoadColumnWidths();
}

void CListCtrlSortable::SetSortColumn(int column, bool ascending)
{
    m_sortColumn = column;
    m_ascending = ascending;
    horizontalHeader()->setSortIndicator(m_sortColumn, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// With column 2 ascending, a click on 2 gives descending, and a click on 0 gives column 0
// ascending. The message holds only the control id, so the new order is stored before it goes out.
void CListCtrlSortable::OnColumnClick(int column)
{
    if (column == m_sortColumn)
        m_ascending = !m_ascending;
    else {
        m_sortColumn = column;
        m_ascending = true;
    }
    // The header moved its own indicator on the click; put ours back.
    horizontalHeader()->setSortIndicator(m_sortColumn, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    PostControlMessage(notifyWindow(), WM_LIST_COLUMN_CLICK, static_cast<quintptr>(m_controlId), 0);
}

// A mask of 6 allows columns 1 and 2. With the item gate on, the top bit of the row's item data
// must be set as well.
bool CListCtrlSortable::IsCellEditable(int row, int column) const
{
    if (column < 0 || column >= 32 || !((m_editableMask >> column) & 1))
        return false;
    return !m_itemGate || (m_model->GetItemData(row) & 0x80000000u);
}

// A mask of 0 makes all columns pass here, whereas IsCellEditable then allows none; otherwise a
// list without editable columns would be grey throughout.
bool CListCtrlSortable::IsCellWhite(int row, int column) const
{
    const bool passesGate = !m_itemGate || (m_model->GetItemData(row) & 0x80000000u);
    const bool editable = m_editableMask == 0 || (column < 32 && ((m_editableMask >> column) & 1));
    return passesGate && editable;
}

void CListCtrlSortable::OnBeginLabelEdit(int row, int column, const QString& text)
{
    m_editedRow = row;
    m_editedColumn = column;
    m_startingText = text;
    SendControlMessage(notifyWindow(), WM_LIST_EDIT_NOTIFY, 0, WM_LIST_EDIT_BEGIN);
}

// rowNow replaces the row the edit began on: begun on row 4 with a row above removed since, the
// text goes to row 3. The fields are reset first, so a repeated call finds row -1 and returns. A
// cancelled or unchanged text causes neither a write nor a message; a changed one is stored before
// the message, so the receiver finds it in the model.
void CListCtrlSortable::OnEndLabelEdit(const QString& text, bool cancelled, int rowNow)
{
    const int row = m_editedRow >= 0 && rowNow >= 0 ? rowNow : m_editedRow;
    const int column = m_editedColumn;
    m_editedRow = -1;
    m_editedColumn = -1;
    if (row < 0)
        return;
    const QString ended = text.left(MAX_EDIT_CHARS);
    clearSelection();
    if (!cancelled && ended != m_startingText) {
        m_model->SetItemText(row, column, ended);
        SendControlMessage(notifyWindow(), WM_LIST_EDIT_NOTIFY, PackEditedCell(row, column), WM_LIST_EDIT_CHANGED);
    }
}

} // namespace orbica::shell
