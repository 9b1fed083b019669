// The name and the description (comment) of a category, asked when a
// category is made or its properties are edited. The dialog hands the texts
// back exactly as typed; the caller decides what an empty name means. OK
// stays disabled while the name holds nothing but blanks, so that the user
// sees why nothing would happen.
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orbica::shell {

class CCategoryDialog : public QDialog {
    Q_OBJECT
public:
    // name and description are read now and written on OK; both must outlive
    // the dialog.
    CCategoryDialog(QString* name, QString* description, QWidget* parent = nullptr);

    void accept() override;

    QLineEdit* nameEdit() const { return m_nameEdit; }
    QPlainTextEdit* descriptionEdit() const { return m_descriptionEdit; }
    QPushButton* okButton() const { return m_okButton; }

    // Asks for a new category under parent; false when cancelled.
    static bool AskNewCategory(QWidget* parent, QString* name, QString* description);

private:
    QString* m_name;
    QString* m_description;
    QLineEdit* m_nameEdit = nullptr;           // control 606
    QPlainTextEdit* m_descriptionEdit = nullptr; // control 609
    QPushButton* m_okButton = nullptr;
};

} // namespace orbica::shell
