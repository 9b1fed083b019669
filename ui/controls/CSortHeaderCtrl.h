// The header the panes put on their lists: once the user has dragged a
// column divider, the last column fills the rest of the list's width.
#pragma once

#include <QHeaderView>

namespace orbica::shell {

class CSortHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CSortHeaderCtrl(QWidget* parent = nullptr);

    // Widens (or narrows) the last column to the rest of the width.
    void OnFitLastColumn();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_resizing = false;  // a divider is being dragged
    bool m_fitting = false;   // the last column is being fitted
};

} // namespace orbica::shell
