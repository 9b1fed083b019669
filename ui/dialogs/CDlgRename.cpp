/*
 * Asks for a replacement name and lets OK close the dialog only once CheckNewName accepts it. The
 * constructor shows the trimmed old name twice, as a fixed label and as the text to edit, and
 * accept() hands that same trimmed form to the check along with the edit's text. A refusal shows
 * its message and returns to the edit; acceptance writes through the caller's pointer and then
 * ends the dialog.
 */
#include "ui/dialogs/CDlgRename.h"

#include "ui/InterfaceText.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/CHelpWindow.h"
#include "ui/dialogs/NameRules.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orbica::shell {

CDlgRename::CDlgRename(QString* name, int kind, QWidget* parent) : QDialog(parent), m_name(name)
{
    setObjectName(QStringLiteral("CDlgRename"));
    m_currentName = m_name ? m_name->trimmed() : QString();
    // An entry is always a "cd" here, whatever the language (the import's wording).
    const QString kindWord = kind == KIND_CATEGORY ? InterfaceText(535, "category")
                             : kind == KIND_ENTRY  ? QStringLiteral("cd")
                                                   : QString();
    setWindowTitle(InterfaceText(9157, "Rename"));
    // A kind other than the two in the enum leaves kindWord empty, and %1 is then replaced by
    // nothing.
    m_prompt = new QLabel(InterfaceText(9153, "Rename %1").arg(kindWord), this);
    m_prompt->setObjectName(QStringLiteral("714"));
    auto* current = new QLabel(m_currentName, this);
    current->setObjectName(QStringLiteral("628"));
    current->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_newNameEdit = new QLineEdit(m_currentName, this);
    m_newNameEdit->setObjectName(QStringLiteral("655"));
    // With the old name selected, the first character typed replaces it.
    m_newNameEdit->selectAll();

    auto* form = new QFormLayout;
    form->addRow(InterfaceText(9158, "Current name:"), current);
    form->addRow(InterfaceText(9159, "&New name:"), m_newNameEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("715"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("716"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgRename::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgRename::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this]() { CHelpWindow::ShowTopic(this, objectName()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(380, sizeHint().height());
    CHelpWindow::InstallF1(this, objectName());
}

QString CDlgRename::prompt() const { return m_prompt->text(); }

void CDlgRename::accept()
{
    QString trimmed;
    const NameVerdict verdict = CheckNewName(m_currentName, m_newNameEdit->text(), &trimmed);
    if (verdict != NameVerdict::Accepted) {
        ShowWarning(this, NameVerdictMessage(verdict));
        m_newNameEdit->setFocus();
        // Leaving without QDialog::accept() keeps the dialog open and the caller's string
        // unchanged.
        return;
    }
    // Stored before the base call, so the new name is in place when the accepted signal is sent
    // and exec() returns.
    if (m_name)
        *m_name = trimmed;
    QDialog::accept();
}

} // namespace orbica::shell
