/*
 * Keeps one remembered size for each kind of place a bar can be in and picks among them by asking
 * whether it floats, then which dock area the parent QMainWindow reports. Without such a parent, a
 * docked bar counts as vertical.
 */
#include "ui/controls/CSizingControlBar.h"

#include <QMainWindow>

namespace orbica::shell {

namespace {

bool IsHorizontalArea(Qt::DockWidgetArea area) { return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea; }

} // namespace

CSizingControlBar::CSizingControlBar(int controlId, QWidget* parent) : QDockWidget(parent), m_controlId(controlId) {}

void CSizingControlBar::RememberCurrentSize()
{
    if (isFloating()) {
        m_sizes.floating = size();
        return;
    }
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    // A hidden bar has no laid out size worth keeping, so the remembered one stays.
    if (!frame || !isVisible())
        return;
    if (IsHorizontalArea(frame->dockWidgetArea(this)))
        m_sizes.horizontal = size();
    else
        m_sizes.vertical = size();
}

QSize CSizingControlBar::RememberedSize() const
{
    if (isFloating())
        return m_sizes.floating;
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    return frame && IsHorizontalArea(frame->dockWidgetArea(const_cast<CSizingControlBar*>(this))) ? m_sizes.horizontal : m_sizes.vertical;
}

void CSizingControlBar::SetDockedSize(int cx, int cy)
{
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    const bool horizontal = frame && IsHorizontalArea(frame->dockWidgetArea(const_cast<CSizingControlBar*>(this)));
    if (horizontal)
        m_sizes.horizontal = QSize(cx, cy);
    else
        m_sizes.vertical = QSize(cx, cy);
    // Only the dimension across the docking side can be set: for 600 by 120 at the bottom, 120 is
    // passed with Qt::Vertical.
    if (frame)
        frame->resizeDocks({this}, {horizontal ? cy : cx}, horizontal ? Qt::Vertical : Qt::Horizontal);
}

} // namespace orbica::shell
