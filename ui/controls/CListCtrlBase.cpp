/*
 * Provides a table view with row selection, remembered column widths and tool tips for cells whose
 * text does not fit. A tool tip event goes from the mouse position to a cell code, then to the
 * cell's text, which is shown only when the measured room is too small. Widths are stored under
 * m_listKey, and the destructor saves them when that key is set.
 */
#include "ui/controls/CListCtrlBase.h"

#include "ui/controls/ControlSettings.h"
#include "ui/controls/HeaderWidths.h"

#include "catalogue/settings/CSettingsStore.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include <cstdlib>

namespace orbica::shell {

CListCtrlBase::CListCtrlBase(QWidget* parent) : QTableView(parent), m_model(new CListModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    // Lets a column be narrowed to nothing; otherwise the style's own minimum would apply.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

CListCtrlBase::~CListCtrlBase()
{
    // The header is still alive here, because child widgets are deleted later, by the base class
    // destructors.
    if (!m_listKey.isEmpty())
        SaveColumnWidths();
}

int CListCtrlBase::InsertColumn(const QString& heading, int width)
{
    const int column = m_model->InsertColumn(heading);
    setColumnWidth(column, width);
    return column;
}

qint64 CListCtrlBase::HitTestCell(int x, int y, bool clientCoords) const
{
    QPoint point(x, y);
    if (!clientCoords)
        point = viewport()->mapFromGlobal(point);
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return NO_CELL;
    return MakeCellCode(index.row(), index.column());
}

int CListCtrlBase::GetTextWidth(const QString& text) const { return fontMetrics().horizontalAdvance(text); }

int CListCtrlBase::AvailableTextWidth(int row, int column) const
{
    // Laid out as the style lays out the cell it draws; the text is then
    // drawn inset by a margin on each side.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = m_model->index(row, column);
    option.rect = QRect(0, 0, columnWidth(column), verticalHeader()->defaultSectionSize());
    option.index = index;
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = m_model->GetItemText(row, column);
    // A decoration takes room from the text, so leaving out this flag would overstate the width
    // available beside an icon.
    if (!m_model->data(index, Qt::DecorationRole).isNull())
        option.features |= QStyleOptionViewItem::HasDecoration;
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    // A text rectangle of 100 with a margin of 3 leaves 94. Columns narrower than both margins
    // give 0 rather than a negative width.
    return std::max(0, text.width() - 2 * margin);
}

QString CListCtrlBase::OnToolTipText(qint64 cellCode)
{
    m_toolTipText.clear();
    if (cellCode == 0 || cellCode == NO_CELL)
        return {};
    const int row = CellCodeRow(cellCode);
    const int column = CellCodeColumn(cellCode);
    if (row < 0 || row >= m_model->GetItemCount() || column >= m_model->columnCount())
        return {};
    const QString text = m_model->GetItemText(row, column);
    const int available = AvailableTextWidth(row, column);
    // Strictly greater: a text of 80 in a room of 80 still gets a tip, and one in a room of 81
    // does not.
    if (available > GetTextWidth(text))
        return {};
    m_toolTipText = text;
    return m_toolTipText;
}

bool CListCtrlBase::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const qint64 code = HitTestCell(help->pos().x(), help->pos().y(), true);
    const QString text = OnToolTipText(code);
    if (text.isEmpty()) {
        QToolTip::hideText();
        // Ignored so that the event is not taken as answered, while returning true keeps
        // QTableView from showing a tip of its own.
        event->ignore();
        return true;
    }
    // Rich text wraps; a long text then breaks at about MAX_TIP_WIDTH.
    const QString shown = text.size() * fontMetrics().averageCharWidth() > MAX_TIP_WIDTH
                              ? QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped())
                              : text;
    QToolTip::showText(help->globalPos(), shown, viewport(), visualRect(indexAt(help->pos())));
    return true;
}

void CListCtrlBase::SaveColumnWidths()
{
    // A list with fewer than two columns is not saved.
    if (m_model->columnCount() > 1)
        SaveHeaderWidths(*horizontalHeader(), m_listKey);
}

void CListCtrlBase::LoadColumnWidths() { LoadHeaderWidths(*horizontalHeader(), m_listKey); }

int GetFirstSelectedItem(const QAbstractItemView* list)
{
    if (!list || !list->selectionModel())
        return -1;
    int first = -1;
    // Ranges need not come in row order, so the smallest top is searched for: rows 7 to 9 and then
    // 2 to 4 give 2. An empty selection leaves -1.
    for (const QItemSelectionRange& range : list->selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first;
}

} // namespace orbica::shell
