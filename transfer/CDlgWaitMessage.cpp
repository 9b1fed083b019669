/*
 * Blocks the main window and shows a line of text for as long as the object lives or until Close
 * is called. The dialog has a title but no close box.
 */
#include "transfer/CDlgWaitMessage.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace orbica::transfer_ui {

CDlgWaitMessage::CDlgWaitMessage(const QString& text, QWidget* mainWindow) : m_mainWindow(mainWindow)
{
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    m_window = new QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_window->setObjectName(QStringLiteral("waitMessage"));
    m_window->setWindowTitle(QApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(m_window);
    auto* label = new QLabel(text, m_window);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    m_window->setEnabled(true);
    m_window->show();
}

CDlgWaitMessage::~CDlgWaitMessage() { Close(); }

void CDlgWaitMessage::Close()
{
    // Makes a second call harmless. It also covers a main window destroyed first: that deletes its
    // child dialog, and the QPointer then reads null.
    if (!m_window)
        return;
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    delete m_window.data();
    m_window = nullptr;
}

} // namespace orbica::transfer_ui
