/*
 * Paints a group box in layers and passes its children's commands up to the parent widget.
 */
#include "ui/controls/CGroupStatic.h"

#include "ui/controls/CMemoryDC.h"
#include "ui/controls/ControlMessages.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace orbica::shell {

CGroupStatic::CGroupStatic(const QString& title, QWidget* parent, int controlId)
    : QGroupBox(title, parent), m_controlId(controlId)
{
    setObjectName(QStringLiteral("CGroupStatic"));
}

void CGroupStatic::OnChildCommand(int command)
{
    if (command == CHILD_COMMAND)
        SendControlMessage(parentWidget(), WM_GROUP_COMMAND, 0, 0);
}

void CGroupStatic::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    CMemoryDC memory(target, rect());
    QPainter& painter = memory.painter();
    painter.fillRect(rect(), palette().color(QPalette::Button));
    // The parent paints between the plain background and the frame, so its drawing covers the fill
    // and the title stays on top. The painter lives only for this paint, so the message has to be
    // sent, not posted.
    SendPrivateMessageCarrying(parentWidget(), WM_GROUP_ERASE, &painter, static_cast<quintptr>(m_controlId));
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
}

} // namespace orbica::shell
