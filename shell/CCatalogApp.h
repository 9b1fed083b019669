// The application: what belongs to the whole run (settings, interface
// language, the open library, the protocol server, the main window) and the
// fixed order in which start-up builds it and shut-down releases it.
#pragma once

#include "shell/CMainFrame.h"
#include "shell/CSplashWnd.h"
#include "shell/CommandLineInfo.h"

#include "platform/core/Error.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace orbica::drives {
class CCDDriveManager;
}
namespace orbica::ui {
class MediaChangeMonitor;
}
#include <string>

namespace orbica {
class CSettingsStore;
}
namespace orbica::com {
class InProcServer;
}

namespace orbica::shell {

class CLibraryController;
class CRecentLibraryList;
class CSignalCloser;
class CSingleInstance;
class LanguageResources;

class CCatalogApp : public QObject {
    Q_OBJECT
public:
    // Exit status of a start that ended early.
    static constexpr int EXIT_SECOND_INSTANCE = 0;
    static constexpr int EXIT_START_FAILED = 1;

    CCatalogApp();
    ~CCatalogApp() override;

    // The start-up sequence; false ends the process with exitStatus().
    bool InitInstance(const std::vector<std::string>& arguments);
    // The shut-down sequence, undoing what InitInstance did, in reverse.
    int ExitInstance();
    int exitStatus() const { return m_exitStatus; }

    // Opens a library through the main window; updates the recent list.
    bool OpenDocumentFile(const std::string& path);

    CMainFrame* mainFrame() const { return m_mainFrame.data(); }
    CLibraryController& controller() { return *m_controller; }
    CSettingsStore& settings() { return *m_settings; }
    CRecentLibraryList& recentList() { return *m_recent; }

    // The name of the single-instance socket (tests run apart from the user's).
    void SetInstanceName(const QString& name) { m_instanceName = name; }
    const QString& instanceName() const { return m_instanceName; }

private:
    bool LoadLanguageLibrary();
    bool RegisterCoverlink();
    void UnregisterCoverlink();
    // Writes the settings when they changed; a failed write is told to the
    // user and the changes stay pending for the next try.
    void SaveSettings(QWidget* parent);
    bool Fail(const QString& message);
    // A later start handed libraryPath over; an empty text when it opened
    // (or was open already), else the reason it did not.
    QString OnActivationRequested(const QString& libraryPath);
    void OnCloseRequested();

    std::unique_ptr<CSettingsStore> m_settings;
    std::unique_ptr<LanguageResources> m_language;
    std::unique_ptr<CRecentLibraryList> m_recent;
    std::unique_ptr<CLibraryController> m_controller;
    std::unique_ptr<com::InProcServer> m_coverlink;
    std::unique_ptr<CSingleInstance> m_singleInstance;
    std::unique_ptr<CSignalCloser> m_signalCloser;
    std::unique_ptr<drives::CCDDriveManager> m_driveManager;
    std::unique_ptr<ui::MediaChangeMonitor> m_mediaMonitor;
    QPointer<CMainFrame> m_mainFrame;
    QPointer<CSplashWnd> m_splash;
    QString m_instanceName;
    int m_exitStatus = 0;

    // How far start-up came, so that shut-down undoes only what was done.
    bool m_settingsOpened = false;
    bool m_coverlinkRegistered = false;
    bool m_recentListRead = false;
    bool m_quitRequested = false; // a signal came before the main window existed
};

} // namespace orbica::shell
