#include "ui/controls/CToolBarFit.h"

#include <QEvent>
#include <QResizeEvent>
#include <QToolBar>

namespace orbica::shell {

CToolBarFit::CToolBarFit(QToolBar* toolBar) : QObject(toolBar), m_toolBar(toolBar)
{
    m_later.setSingleShot(true);
    m_later.setInterval(0);
    connect(&m_later, &QTimer::timeout, this, &CToolBarFit::Fit);
    m_toolBar->installEventFilter(this);
}

int CToolBarFit::WidthWithTexts() const
{
    // The buttons measure themselves in the style asked for; the toolbar's
    // hint then spans all of them, the hidden ones too.
    const Qt::ToolButtonStyle shown = m_toolBar->toolButtonStyle();
    if (shown == Qt::ToolButtonTextUnderIcon)
        return m_toolBar->sizeHint().width();
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const int width = m_toolBar->sizeHint().width();
    m_toolBar->setToolButtonStyle(shown);
    return width;
}

void CToolBarFit::Fit()
{
    if (m_fitting || m_toolBar->width() <= 0)
        return;
    m_fitting = true; // a change of style resizes the toolbar (its height)
    const bool updates = m_toolBar->updatesEnabled();
    m_toolBar->setUpdatesEnabled(false);
    const Qt::ToolButtonStyle style =
        WidthWithTexts() <= m_toolBar->width() ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
    if (m_toolBar->toolButtonStyle() != style)
        m_toolBar->setToolButtonStyle(style);
    m_toolBar->setUpdatesEnabled(updates);
    m_fitting = false;
}

bool CToolBarFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_toolBar && !m_fitting) {
        switch (event->type()) {
        case QEvent::Resize:
            if (static_cast<QResizeEvent*>(event)->size().width() != static_cast<QResizeEvent*>(event)->oldSize().width())
                m_later.start();
            break;
        case QEvent::ActionAdded:
        case QEvent::ActionChanged:
        case QEvent::ActionRemoved:
        case QEvent::Show:
            m_later.start(); // a language switch changes every text in a row
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orbica::shell
