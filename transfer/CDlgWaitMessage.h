// A small modeless window with one line of text that keeps the main window
// disabled while long work runs. Close() (also the destructor) enables the
// main window again, once.
#pragma once

#include <QPointer>
#include <QString>

class QDialog;
class QWidget;

namespace orbica::transfer_ui {

class CDlgWaitMessage {
public:
    CDlgWaitMessage(const QString& text, QWidget* mainWindow);
    ~CDlgWaitMessage();
    CDlgWaitMessage(const CDlgWaitMessage&) = delete;
    CDlgWaitMessage& operator=(const CDlgWaitMessage&) = delete;

    void Close();
    bool isShown() const { return m_window != nullptr; }

private:
    QPointer<QWidget> m_mainWindow;
    QPointer<QDialog> m_window;
};

} // namespace orbica::transfer_ui
