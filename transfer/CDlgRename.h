// Asks for a new name of a category or an entry whose name clashes with an
// existing one. OK is offered only for a name that is not empty, differs
// from the old one and is not borne by a sibling.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orbica::transfer_ui {

class CDlgRename : public QDialog {
    Q_OBJECT
public:
    // kind: 0 a category, 1 an entry. isTaken may be empty.
    CDlgRename(const QString& currentName, int kind, std::function<bool(const QString&)> isTaken,
               QWidget* parent = nullptr);

    QString newName() const;
    QLineEdit* nameEdit() const { return m_edit; }

private:
    void UpdateState();

    QString m_current;
    std::function<bool(const QString&)> m_isTaken;
    QLineEdit* m_edit = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace orbica::transfer_ui
