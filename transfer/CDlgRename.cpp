/*
 * Asks for a replacement name and judges it again on each change of the text. The hint label
 * drives the dialog: UpdateState writes the reason against the current text into it, and OK is
 * enabled exactly when there is no reason. After an accepted dialog the caller reads the result
 * through newName.
 */
#include "transfer/CDlgRename.h"

#include "ui/dialogs/CHelpWindow.h"
#include "ui/InterfaceText.h"

#include "ui/dialogs/NameRules.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orbica::transfer_ui {

CDlgRename::CDlgRename(const QString& currentName, int kind, std::function<bool(const QString&)> isTaken,
                       QWidget* parent)
    : QDialog(parent), m_current(currentName), m_isTaken(std::move(isTaken))
{
    setObjectName(QStringLiteral("CDlgRename"));
    shell::CHelpWindow::InstallF1(this, objectName());
    setWindowTitle(kind == 0 ? shell::InterfaceText(9572, "Rename category")
                             : shell::InterfaceText(9573, "Rename entry"));
    auto* layout = new QVBoxLayout(this);
    auto* current = new QLabel(shell::InterfaceText(9574, "Current name: %1").arg(currentName), this);
    current->setTextFormat(Qt::PlainText);
    layout->addWidget(current);
    layout->addWidget(new QLabel(shell::InterfaceText(9575, "New name:"), this));
    m_edit = new QLineEdit(currentName, this);
    // A current name longer than the limit is cut in the field, while m_current keeps it whole for
    // the comparison in UpdateState.
    m_edit->setMaxLength(shell::MAX_NEW_NAME_LENGTH);
    m_edit->selectAll();
    layout->addWidget(m_edit);
    m_hint = new QLabel(this);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    // Wide enough for its title and a name of some length (it was as
    // narrow as its buttons, and the title was cut).
    setMinimumWidth(fontMetrics().averageCharWidth() * 48);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    // Checks the button again, so that this signal cannot accept a name that UpdateState has
    // turned down.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (m_ok->isEnabled())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_edit, &QLineEdit::textChanged, this, &CDlgRename::UpdateState);
    // Needs m_hint and m_ok to exist already; it sets the hint and the OK button before the first
    // keystroke.
    UpdateState();
}

QString CDlgRename::newName() const { return m_edit->text().trimmed(); }

// The sibling check comes last and runs only when the name rules have no objection, on the name
// that CheckNewName handed back. An empty or unchanged name gets a prompt in place of the rules'
// message, which still keeps OK disabled.
void CDlgRename::UpdateState()
{
    QString name;
    // Empty, unchanged, too long or with control characters: the rules say why.
    const shell::NameVerdict verdict = shell::CheckNewName(m_current, m_edit->text(), &name);
    QString hint = shell::NameVerdictMessage(verdict);
    if (verdict == shell::NameVerdict::Empty || verdict == shell::NameVerdict::Unchanged)
        hint = shell::InterfaceText(9576, "Type a new name.");
    else if (hint.isEmpty() && m_isTaken && m_isTaken(name))
        hint = shell::InterfaceText(9577, "Another item already bears this name.");
    m_hint->setText(hint);
    m_ok->setEnabled(hint.isEmpty());
}

} // namespace orbica::transfer_ui
