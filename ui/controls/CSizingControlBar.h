// A docking bar of the main window that the user resizes by its edges: a
// dock widget with a control id (its record in the stored dock state) and
// the three sizes it remembers (docked at top or bottom, docked at a side,
// floating), which it takes from its current geometry when saved.
#pragma once

#include "ui/controls/CSettingsDockState.h"

#include <QDockWidget>

namespace orbica::shell {

class CSizingControlBar : public QDockWidget {
    Q_OBJECT
public:
    CSizingControlBar(int controlId, QWidget* parent = nullptr);

    int controlId() const { return m_controlId; }
    SizingBarSizes& sizes() { return m_sizes; }
    const SizingBarSizes& sizes() const { return m_sizes; }
    // Takes the current size into the remembered size of the bar's place.
    void RememberCurrentSize();
    // The size remembered for the bar's current place.
    QSize RememberedSize() const;
    // The docked size for the side the bar is on (the main window lays it out).
    void SetDockedSize(int cx, int cy);

private:
    int m_controlId;
    SizingBarSizes m_sizes;
};

} // namespace orbica::shell
