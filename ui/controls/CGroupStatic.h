// A group frame whose parent paints the background behind its children
// (WM_USER+182 with the control id and the painter) and which hands command
// 762 of a child to its parent as WM_USER+170.
#pragma once

#include <QGroupBox>

namespace orbica::shell {

class CGroupStatic : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int CHILD_COMMAND = 762;
    explicit CGroupStatic(const QString& title = QString(), QWidget* parent = nullptr, int controlId = 0);

    // A child ran a command; 762 goes to the parent.
    void OnChildCommand(int command);
    int controlId() const { return m_controlId; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_controlId;
};

} // namespace orbica::shell
