/*
 * Notes section resizes while a divider is dragged and, once the mouse is released, queues a fit
 * of the last column to the remaining width. The fit's own resize is kept out of that bookkeeping
 * by m_fitting.
 */
#include "ui/controls/CSortHeaderCtrl.h"

#include <QAbstractScrollArea>
#include <QMetaObject>

namespace orbica::shell {

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionResized, this, [this](int, int, int) { m_resizing = m_resizing || !m_fitting; });
}

void CSortHeaderCtrl::OnFitLastColumn()
{
    const int count = this->count();
    if (count < 1)
        return;
    // Last means last on screen, so visual positions are mapped to logical ones in case columns
    // were moved.
    const int last = logicalIndex(count - 1);
    int others = 0;
    for (int i = 0; i < count - 1; ++i)
        others += sectionSize(logicalIndex(i));
    const int available = viewport()->width() - others;
    const int minimum = sectionSizeFromContents(last).width();
    m_fitting = true;
    // With 400 pixels and 300 taken, the column gets 100, or its content width if larger.
    resizeSection(last, std::max(available, minimum));
    m_fitting = false;
}

void CSortHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    if (m_resizing) {
        m_resizing = false;
        // After the header has finished its own handling of the drag.
        QMetaObject::invokeMethod(this, &CSortHeaderCtrl::OnFitLastColumn, Qt::QueuedConnection);
    }
}

} // namespace orbica::shell
