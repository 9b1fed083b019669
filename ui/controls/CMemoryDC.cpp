/*
 * Prepares the surface in the constructor and delivers it in the destructor, so the target painter
 * must still be active when the object goes out of scope.
 */
#include "ui/controls/CMemoryDC.h"

#include <QPaintDevice>

namespace orbica::shell {

CMemoryDC::CMemoryDC(QPainter& target, const QRect& rect)
    : m_target(target), m_rect(rect), m_offScreen(target.device() && target.device()->devType() != QInternal::Printer)
{
    if (m_rect.isEmpty()) {
        m_rect = target.hasClipping() ? target.clipBoundingRect().toAlignedRect() : QRect();
        if (m_rect.isEmpty() && target.device())
            m_rect = QRect(0, 0, target.device()->width(), target.device()->height());
    }
    const QBrush background = target.background();
    if (m_offScreen) {
        const qreal ratio = target.device()->devicePixelRatioF();
        // The pixmap is sized in device pixels: 100 x 50 at ratio 2 gives 200 x 100.
        m_pixmap = QPixmap(m_rect.size() * ratio);
        m_pixmap.setDevicePixelRatio(ratio);
        m_painter.begin(&m_pixmap);
        m_painter.setFont(target.font());
        // Maps target coordinates into the pixmap: with a rect starting at (40, 10), that point
        // lands on (0, 0).
        m_painter.translate(-m_rect.topLeft());
        m_painter.fillRect(m_rect, background);
    } else {
        m_target.fillRect(m_rect, background);
    }
}

CMemoryDC::~CMemoryDC()
{
    if (!m_offScreen)
        return;
    m_painter.end();
    m_target.drawPixmap(m_rect.topLeft(), m_pixmap);
}

} // namespace orbica::shell
