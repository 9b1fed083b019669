/*
 * Builds a save dialog and, in ChooseSaveFileName, runs it until the user accepts or cancels.
 * Building is separate from running, so the configured dialog can also be had without being shown.
 */
#include "ui/dialogs/SaveFileDialog.h"

namespace orbica::shell {

std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* parent, const QString& caption, const QString& folder,
                                                const QString& filter, const QString& suffix)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, folder, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user type a name that does not exist yet; ExistingFile would refuse it.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(suffix);
    return dialog;
}

QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                           const QString& suffix)
{
    std::unique_ptr<QFileDialog> dialog = MakeSaveFileDialog(parent, caption, folder, filter, suffix);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

} // namespace orbica::shell
