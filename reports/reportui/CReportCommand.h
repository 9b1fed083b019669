// The main window's Report command: at most one report window. The command
// brings an open window to the front or makes a new one; the window's
// closing (WM_USER+171 at the main window) deletes it.
#pragma once

#include "reports/reportui/CDlgReport.h"

#include <QObject>
#include <QPointer>

namespace orbica::reportui {

class CReportCommand : public QObject {
    Q_OBJECT
public:
    // setup describes the library and texts of every window it opens.
    CReportCommand(QWidget* mainWindow, CDlgReport::Setup setup);
    ~CReportCommand() override;

    // Command 761.
    void OnReport();
    // WM_USER+171: the window closed; it is deleted here.
    void OnWindowClosed();
    // Closes the window, stopping its worker (the program ends).
    void CloseWindow();
    CDlgReport* window() const { return m_window; }
    // The interface language changed: the next window opens in it.
    void SetLanguageCode(std::string code) { m_setup.languageCode = std::move(code); }

private:
    QWidget* m_mainWindow;
    CDlgReport::Setup m_setup;
    QPointer<CDlgReport> m_window;
};

} // namespace orbica::reportui
