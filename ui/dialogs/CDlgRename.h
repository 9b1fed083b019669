// A new name for a category or an entry whose name clashes with one in the
// library while another library is imported. A refused name (empty, the same
// as before, too long, with control characters) is said in a message and
// the dialog stays open; OK hands back the trimmed name.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace orbica::shell {

class CDlgRename : public QDialog {
    Q_OBJECT
public:
    enum Kind { KIND_CATEGORY = 0, KIND_ENTRY = 1 };

    // name holds the current name when the dialog opens and the new name
    // after OK; it must outlive the dialog.
    CDlgRename(QString* name, int kind, QWidget* parent = nullptr);

    void accept() override; // command 715

    QLineEdit* newNameEdit() const { return m_newNameEdit; }
    QString prompt() const;

private:
    QString* m_name;
    QString m_currentName;             // control 628, trimmed
    QLabel* m_prompt = nullptr;        // control 714: "Rename %s"
    QLineEdit* m_newNameEdit = nullptr; // control 655
};

} // namespace orbica::shell
