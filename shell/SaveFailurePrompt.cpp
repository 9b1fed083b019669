#include "shell/SaveFailurePrompt.h"

#include "ui/CLibraryController.h"
#include "ui/InterfaceText.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/SaveFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace orbica::shell {

QString DescribeSaveFailure(const std::string& path, const Error& error, bool leaving)
{
    const QString file = QString::fromStdString(path);
    QString text;
    if (error.code == ErrorCode::Conflict) {
        text = InterfaceText(9610, "The library file %1 was replaced, moved, deleted or changed by another program "
                                   "since Orbica opened it.\nOrbica saved nothing into it, so whatever is there now "
                                   "is left as it is.\n\nSave the library under a new name to keep your work.")
                   .arg(file);
    } else if (error.code == ErrorCode::AccessDenied) {
        text = InterfaceText(9611, "The library %1 may not be written (it was opened read-only, or the system refuses "
                                   "it).\nYour changes are still open.\n\nSave the library under a new name to keep "
                                   "them.")
                   .arg(file);
    } else {
        text = InterfaceText(9612, "The library %1 could not be saved.\nNothing is lost: the file is as it was after "
                                   "the last save, and your changes are still open.\n\nMake room on the disk (or "
                                   "mend the problem) and save again, or save the library under a new name, for "
                                   "example on another disk.")
                   .arg(file);
    }
    if (leaving)
        text += QLatin1Char('\n') + InterfaceText(9613, "Or discard the changes.");
    return text + QStringLiteral("\n\n(%1)").arg(QString::fromStdString(error.describe()));
}

SaveFailureChoice AskAfterFailedSave(QWidget* parent, const std::string& path, const Error& error, bool leaving)
{
    MessageRequest request;
    request.text = DescribeSaveFailure(path, error, leaving);
    request.icon = QMessageBox::Warning;
    request.buttons = QMessageBox::Save | QMessageBox::Cancel;
    if (leaving)
        request.buttons |= QMessageBox::Discard;
    request.defaultButton = QMessageBox::Save;
    request.buttonTexts = {{QMessageBox::Save, InterfaceText(9614, "Save &As...")},
                           {QMessageBox::Discard, InterfaceText(9615, "&Discard changes")}};
    switch (ShowMessage(parent, request)) {
    case QMessageBox::Save: return SaveFailureChoice::SaveAs;
    case QMessageBox::Discard: return SaveFailureChoice::Discard;
    default: return SaveFailureChoice::Cancel;
    }
}

bool SaveLibraryUnderNewName(QWidget* parent, CLibraryController& controller, const QString& caption,
                             const QString& filter)
{
    const QString folder = QFileInfo(QString::fromStdString(controller.path())).absolutePath();
    const QString path = ChooseSaveFileName(parent, caption, folder, filter, QStringLiteral("cds"));
    if (path.isEmpty())
        return false;
    if (Error error = controller.SaveAs(path.toStdString())) {
        ShowError(parent, InterfaceText(9616, "The library could not be saved as %1.\n%2")
                              .arg(path, QString::fromStdString(error.describe())));
        return false;
    }
    return true;
}

} // namespace orbica::shell
