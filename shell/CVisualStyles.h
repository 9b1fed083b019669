// The few theme queries the program makes, answered by the Qt style in use
// with a neutral result where the desktop offers nothing (no style, no theme).
#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace orbica::shell {

class CVisualStyles {
public:
    // True when the application runs with a desktop style (anything but the
    // plain fallback style).
    bool IsAppThemed() const;

    // The fill colour of a themed part. Supported class lists: "TOOLBAR"
    // (part 3, the toolbar background) and "BUTTON". False, with the colour
    // untouched, for anything else or without a theme.
    bool GetThemeColor(const QString& classList, int part, QColor* colour) const;

    // The toolbar background: the themed colour, else the button face.
    QColor ToolbarBackground() const;
};

} // namespace orbica::shell
