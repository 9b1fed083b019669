// Message boxes of the program, through one place so that headless runs and
// tests can answer them: with a hook installed, the hook gets the text and
// gives the answer, and no window is shown.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace orbica::shell {

struct MessageRequest {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    std::vector<std::pair<QMessageBox::StandardButton, QString>> buttonTexts; // labels in place of the standard ones
};

using MessageHook = std::function<QMessageBox::StandardButton(const MessageRequest&)>;

// Installs (or, with an empty function, removes) the hook.
void SetMessageHook(MessageHook hook);

// Shows the message (or hands it to the hook) and returns the button chosen.
QMessageBox::StandardButton ShowMessage(QWidget* parent, const MessageRequest& request);

// An error with the caption "Error" and an OK button.
void ShowError(QWidget* parent, const QString& text);
// A warning with an OK button.
void ShowWarning(QWidget* parent, const QString& text);
// A notice with the information icon and an OK button.
void ShowInformation(QWidget* parent, const QString& text);
// A Yes/No question with No as the default; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text);

} // namespace orbica::shell
