// An off-screen surface for one paint: drawing goes to a pixmap and is
// copied to the target painter in one step when the object ends, so the
// control does not flicker. On a printer the drawing goes straight to the
// target and nothing is copied.
#pragma once

#include <QPainter>
#include <QPixmap>

namespace orbica::shell {

class CMemoryDC {
public:
    // rect: the area drawn, in the target's coordinates; empty: the
    // target's clip region's bounds (or its whole device).
    CMemoryDC(QPainter& target, const QRect& rect = QRect());
    ~CMemoryDC();
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    // Draw here, in the target's coordinates.
    QPainter& painter() { return m_offScreen ? m_painter : m_target; }
    bool offScreen() const { return m_offScreen; }
    const QRect& rect() const { return m_rect; }

private:
    QPainter& m_target;
    QRect m_rect;
    bool m_offScreen;
    QPixmap m_pixmap;
    QPainter m_painter;
};

} // namespace orbica::shell
