/*
 * Asks for a category's name and description and copies them back to the caller's strings only on
 * OK. The constructor fills the edits from those strings, and a check on each change of the name
 * enables or disables OK. accept() writes both texts before it ends the dialog, while Cancel goes
 * through reject() and leaves the strings alone.
 */
#include "ui/dialogs/CCategoryDialog.h"

#include "ui/InterfaceText.h"
#include "ui/dialogs/CHelpWindow.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orbica::shell {

CCategoryDialog::CCategoryDialog(QString* name, QString* description, QWidget* parent)
    : QDialog(parent), m_name(name), m_description(description)
{
    // The name doubles as the help topic; it must be set before InstallF1 below copies it.
    setObjectName(QStringLiteral("CCategoryDialog"));
    setWindowTitle(InterfaceText(9150, "Category"));
    auto* heading = new QLabel(InterfaceText(9156, "Name and description of the category"), this);
    heading->setObjectName(QStringLiteral("604"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    m_nameEdit = new QLineEdit(m_name ? *m_name : QString(), this);
    m_nameEdit->setObjectName(QStringLiteral("606"));
    m_descriptionEdit = new QPlainTextEdit(m_description ? *m_description : QString(), this);
    m_descriptionEdit->setObjectName(QStringLiteral("609"));
    // Tab moves on to the next control instead of putting a tab into the text.
    m_descriptionEdit->setTabChangesFocus(true);
    m_descriptionEdit->setMinimumHeight(80);

    auto* form = new QFormLayout;
    form->addRow(InterfaceText(9151, "&Name:"), m_nameEdit);
    form->addRow(InterfaceText(9152, "&Description:"), m_descriptionEdit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCategoryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCategoryDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this]() { CHelpWindow::ShowTopic(this, objectName()); });
    // Trimming serves this test only: " Jazz " enables OK and is returned with its blanks.
    auto updateOk = [this]() { m_okButton->setEnabled(!m_nameEdit->text().trimmed().isEmpty()); };
    connect(m_nameEdit, &QLineEdit::textChanged, this, updateOk);
    // textChanged was connected after the edit got its text, so the starting state needs this
    // call: an empty name opens with OK disabled.
    updateOk();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(360, sizeHint().height());
    CHelpWindow::InstallF1(this, objectName());
}

void CCategoryDialog::accept()
{
    if (m_name)
        *m_name = m_nameEdit->text();
    if (m_description)
        *m_description = m_descriptionEdit->toPlainText();
    QDialog::accept();
}

bool CCategoryDialog::AskNewCategory(QWidget* parent, QString* name, QString* description)
{
    CCategoryDialog dialog(name, description, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace orbica::shell
