/*
 * Turns each kind of message into a MessageRequest and passes it to ShowMessage, the one place
 * that either asks the installed hook or runs a modal QMessageBox. The hook is process-wide state,
 * so it answers later messages until it is replaced or emptied.
 */
#include "ui/MessageBoxes.h"

#include <QAbstractButton>

namespace orbica::shell {

namespace {

// A local static is built on first use, so a hook can be set even during the static initialisation
// of another file.
MessageHook& Hook()
{
    static MessageHook hook;
    return hook;
}

} // namespace

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

QMessageBox::StandardButton ShowMessage(QWidget* parent, const MessageRequest& request)
{
    if (Hook())
        return Hook()(request);
    QMessageBox box(request.icon, request.caption.isEmpty() ? QStringLiteral("Orbica+") : request.caption, request.text,
                    request.buttons, parent);
    box.setTextFormat(Qt::PlainText); // texts carry names from outside: never taken as markup
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    for (const auto& [button, text] : request.buttonTexts) {
        // QMessageBox::button gives null for a button the request did not include, so a label for
        // it is ignored.
        if (QAbstractButton* shown = box.button(button))
            shown->setText(text);
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowError(QWidget* parent, const QString& text)
{
    MessageRequest request;
    request.text = text;
    request.caption = QStringLiteral("Error");
    request.icon = QMessageBox::Critical;
    ShowMessage(parent, request);
}

namespace {

void ShowWithIcon(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    MessageRequest request;
    request.text = text;
    request.icon = icon;
    ShowMessage(parent, request);
}

} // namespace

void ShowWarning(QWidget* parent, const QString& text) { ShowWithIcon(parent, text, QMessageBox::Warning); }

void ShowInformation(QWidget* parent, const QString& text) { ShowWithIcon(parent, text, QMessageBox::Information); }

bool AskYesNo(QWidget* parent, const QString& text)
{
    MessageRequest request;
    request.text = text;
    request.icon = QMessageBox::Question;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    // Any answer other than Yes, from the box or from a hook, counts as No.
    return ShowMessage(parent, request) == QMessageBox::Yes;
}

} // namespace orbica::shell
