#include "shell/CVisualStyles.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace orbica::shell {

bool CVisualStyles::IsAppThemed() const
{
    QStyle* style = QApplication::style();
    return style != nullptr && !style->name().isEmpty();
}

bool CVisualStyles::GetThemeColor(const QString& classList, int part, QColor* colour) const
{
    if (!colour || !IsAppThemed())
        return false;
    const QPalette palette = QApplication::palette();
    if (classList.compare(QLatin1String("TOOLBAR"), Qt::CaseInsensitive) == 0 && part == 3) {
        *colour = palette.color(QPalette::Window);
        return true;
    }
    if (classList.compare(QLatin1String("BUTTON"), Qt::CaseInsensitive) == 0) {
        *colour = palette.color(QPalette::Button);
        return true;
    }
    return false;
}

QColor CVisualStyles::ToolbarBackground() const
{
    QColor colour;
    if (GetThemeColor(QStringLiteral("TOOLBAR"), 3, &colour))
        return colour;
    return QApplication::palette().color(QPalette::Button);
}

} // namespace orbica::shell
