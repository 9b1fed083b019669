#include "reports/reportui/CReportCommand.h"

namespace orbica::reportui {

CReportCommand::CReportCommand(QWidget* mainWindow, CDlgReport::Setup setup)
    : QObject(mainWindow), m_mainWindow(mainWindow), m_setup(std::move(setup))
{
    m_setup.mainWindow = mainWindow;
}

CReportCommand::~CReportCommand() { delete m_window.data(); }

void CReportCommand::OnReport()
{
    // A window that closed but whose deletion is still pending is not reused.
    if (m_window && !m_window->isVisible())
        delete m_window.data();
    if (m_window) {
        if (m_window->isMinimized())
            m_window->showNormal();
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    // A window of its own beside the main window, not owned by it.
    m_window = new CDlgReport(m_setup, nullptr);
    m_window->show();
}

void CReportCommand::OnWindowClosed()
{
    if (m_window && !m_window->isVisible())
        m_window->deleteLater();
    if (m_mainWindow) {
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
}

void CReportCommand::CloseWindow()
{
    if (m_window)
        m_window->close();
    delete m_window.data();
}

} // namespace orbica::reportui
