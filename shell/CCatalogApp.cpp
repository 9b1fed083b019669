#include "shell/CCatalogApp.h"

#include "ui/InterfaceText.h"
#include "ui/CLibraryController.h"
#include "shell/CMainFrame.h"
#include "shell/CRecentLibraryList.h"
#include "shell/CSignalCloser.h"
#include "shell/CSingleInstance.h"
#include "shell/CSplashWnd.h"
#include "ui/LanguageResources.h"
#include "shell/LibrarySchemeHandler.h"
#include "shell/MainFrameLogic.h"
#include "ui/MessageBoxes.h"
#include "drives/CCDDriveManager.h"
#include "ui/ProgramGlobals.h"
#include "shell/StandInDrives.h"
#include "ui/drives/MediaChangeMonitor.h"
#include "ui/drives/UDisksDiscService.h"
#include "ui/controls/ControlSettings.h"

#include "catalogue/CTreePosition.h"
#include "catalogue/ResourceFolder.h"
#include "catalogue/settings/CSettingsStore.h"
#include "platform/com/InProcServer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace orbica::shell {

namespace {

constexpr const char* PREFERENCE_SECTION = "App-Preference";
constexpr const char* COVERLINK_FILE = "libCoverlink.so";
constexpr int SPLASH_ELAPSE_MS = 1000;

} // namespace

CCatalogApp::CCatalogApp() = default;

CCatalogApp::~CCatalogApp() = default;

void CCatalogApp::SaveSettings(QWidget* parent)
{
    if (!m_settings || !m_settings->IsModified() || m_settings->Save() || !m_settings->IsModified())
        return;
    ShowError(parent, InterfaceText(9621, "The settings could not be saved to %1.\n%2")
                          .arg(QString::fromStdString(m_settings->GetFilePath()),
                               QString::fromStdString(m_settings->GetLastError().describe())));
}

bool CCatalogApp::Fail(const QString& message)
{
    CloseSplash(m_splash);
    if (!message.isEmpty())
        ShowError(nullptr, message);
    m_exitStatus = EXIT_START_FAILED;
    return false;
}

bool CCatalogApp::InitInstance(const std::vector<std::string>& arguments)
{
    // 1. The command line.
    CommandLineInfo commandLine = ParseCommandLine(arguments);

    // The application object set every C library category to the user's
    // locale. Numbers go back to the C locale's form: what the program writes
    // with printf into libraries (an f-number) and reads with strtod (XPath
    // numbers) must not take a decimal comma. Dates and texts keep the user's.
    std::setlocale(LC_NUMERIC, "C");

    // File types show the icon theme's pictures; a session without a
    // desktop names no theme, and the one the program depends on serves.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));

    // 2. Our own resources, from the program's folders only.
    theProgramFolder = GetExecutableFolder();
    theResourceFolder = FindResourceFolder();
    if (theResourceFolder.empty())
        return Fail(QStringLiteral("The program's resources (uiassets) were not found beside %1.")
                        .arg(QString::fromStdString(theProgramFolder)));

    // 3. Settings. A missing or unreadable file is replaced by a new one.
    m_settings = std::make_unique<CSettingsStore>();
    const QFileInfo settingsFile(QString::fromStdString(m_settings->GetFilePath()));
    // No file (or an empty one) is a first start, which needs no word.
    const bool settingsExisted = settingsFile.exists() && settingsFile.size() > 0;
    if (!m_settings->Open())
        return Fail(QStringLiteral("The settings file %1 cannot be read.\n%2")
                        .arg(QString::fromStdString(m_settings->GetFilePath()),
                             QString::fromStdString(m_settings->GetLastError().describe())));
    m_settingsOpened = true;

    // From here on SIGTERM and SIGINT end the program in order: before the
    // main window exists the start stops, after that the window closes.
    m_signalCloser = std::make_unique<CSignalCloser>();
    if (m_signalCloser->Install())
        connect(m_signalCloser.get(), &CSignalCloser::closeRequested, this, &CCatalogApp::OnCloseRequested);

    // 4. The interface language.
    if (!LoadLanguageLibrary())
        return Fail(QStringLiteral("The interface texts were not found in %1/lang.")
                        .arg(QString::fromStdString(theResourceFolder)));

    // 5. One instance per user: a second start hands its library to the first.
    if (m_instanceName.isEmpty())
        m_instanceName = qEnvironmentVariable("ORBICA_INSTANCE_NAME", CSingleInstance::DefaultName());
    m_singleInstance = std::make_unique<CSingleInstance>(m_instanceName);
    QString forwarded = commandLine.command == CommandLineInfo::Command::Open
                            ? QFileInfo(QString::fromStdString(commandLine.fileName)).absoluteFilePath()
                            : QString();
    QString refusal;
    switch (m_singleInstance->CreateOrForward(forwarded, &refusal)) {
    case CSingleInstance::Outcome::Forwarded:
        m_exitStatus = EXIT_SECOND_INSTANCE;
        return false;
    case CSingleInstance::Outcome::Refused:
        // The running window said it too; this start still fails.
        std::fprintf(stderr, "orbica: %s\n", refusal.toLocal8Bit().constData());
        m_exitStatus = EXIT_START_FAILED;
        return false;
    case CSingleInstance::Outcome::First:
        break;
    }
    m_singleInstance->SetActivationHandler([this](const QString& path) { return OnActivationRequested(path); });
    // Said only by the instance that goes on: a second start ends quietly.
    if (!m_settings->IsParsed() && settingsExisted)
        ShowWarning(nullptr, QStringLiteral("Configuration file is missing or corrupted! \nA new one is created."));
    if (m_quitRequested)
        return false; // asked to end while the warning was up

    // 6. The splash, while the rest starts.
    m_splash = CSplashWnd::Create(QString::fromStdString(theResourceFolder) + "/uiassets/SPLASH.JPG", SPLASH_ELAPSE_MS, 0);
    QApplication::processEvents();

    // 7. The protocol server of the HTML views.
    if (!RegisterCoverlink())
        return false;

    // 8. Recent libraries, the current position, the open library's holder.
    m_recent = std::make_unique<CRecentLibraryList>(4);
    m_recent->ReadList(*m_settings);
    m_recentListRead = true;
    theCurrentPosition.Reset();
    theCurrentPosition.kind = CTreePosition::KIND_NOT_SET;
    m_controller = std::make_unique<CLibraryController>();

    // The CD/DVD drives: a machine without any has an empty list.
    m_driveManager = std::make_unique<drives::CCDDriveManager>();
    m_driveManager->SetDesktopService(std::make_shared<ui::UDisksDiscService>());
    m_driveManager->EnumerateDrives();
    std::string standInProblem;
    if (!AddStandInDrives(*m_driveManager, std::getenv(STAND_IN_DRIVES_VARIABLE), &standInProblem))
        std::fprintf(stderr, "orbica: %s\n", standInProblem.c_str());
    theDriveManager = m_driveManager.get();

    // 9. The main window.
    m_mainFrame = new CMainFrame(*m_controller, *m_settings, *m_recent, *m_language);
    m_mainFrame->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!m_mainFrame->Create())
        return Fail(QString());
    m_mainFrame->PlaceAndShow();
    m_mediaMonitor = std::make_unique<ui::MediaChangeMonitor>();
    connect(m_mediaMonitor.get(), &ui::MediaChangeMonitor::mediaChanged, m_mainFrame.data(),
            &CMainFrame::OnDriveMediaChanged);
    // A new settings file is written now, with the window's first
    // placement, rather than only at the end of the run.
    if (!m_settings->IsParsed())
        SaveSettings(m_mainFrame);
    if (m_splash)
        m_splash->RequestClose();
    InstallWebSchemeHandlers();


    // 10. The library named on the command line, else the default library,
    // else the one open when the program last ended (when it is still there).
    std::string library = commandLine.command == CommandLineInfo::Command::Open
                              ? QFileInfo(QString::fromStdString(commandLine.fileName)).absoluteFilePath().toStdString()
                              : m_settings->ReadString(PREFERENCE_SECTION, "DefaultLib");
    if (library.empty() && commandLine.command != CommandLineInfo::Command::Open && !m_recent->entries().empty() &&
        QFileInfo(QString::fromStdString(m_recent->entries().front())).isFile())
        library = m_recent->entries().front();
    if (!library.empty())
        OpenDocumentFile(library);
    return true;
}

bool CCatalogApp::OpenDocumentFile(const std::string& path)
{
    if (!m_mainFrame)
        return false;
    // The title changes with the library, once it has opened: a file that
    // does not open leaves the open library's name on its tree.
    bool opened = m_mainFrame->OpenLibraryFile(path); // adds to or removes from the recent list
    m_mainFrame->raise();
    m_mainFrame->activateWindow();
    return opened;
}

void CCatalogApp::OnCloseRequested()
{
    if (!m_mainFrame) {
        m_quitRequested = true;
        QCoreApplication::exit(0); // leaves a message box that may be open
        return;
    }
    // Dialogs first, as a user would close them: a running enrolment is
    // cancelled and waited for, so the library is whole when it is saved.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_mainFrame.data())
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break; // it would not close
    }
    if (m_mainFrame->isVisible())
        m_mainFrame->CloseOnRequest();
    // A window closed under a dialog does not end the event loop by itself.
    if (!m_mainFrame->isVisible())
        QCoreApplication::quit();
}

QString CCatalogApp::OnActivationRequested(const QString& libraryPath)
{
    if (!m_mainFrame)
        return InterfaceText(9622, "Orbica is still starting; open the library once its window is shown.");
    if (m_mainFrame->isMinimized())
        m_mainFrame->showNormal();
    m_mainFrame->raise();
    m_mainFrame->activateWindow();
    if (QWidget* popup = QApplication::activeModalWidget()) {
        popup->raise();
        popup->activateWindow();
        if (libraryPath.isEmpty())
            return {};
        return InterfaceText(9623, "Orbica has a dialog open; %1 was not opened. Close the dialog and open "
                             "it again.")
            .arg(libraryPath);
    }
    if (libraryPath.isEmpty() || libraryPath.toStdString() == m_controller->path())
        return {}; // the library is already the open one: the window comes forward
    std::string failure;
    if (m_mainFrame->OpenLibraryFile(libraryPath.toStdString(), &failure))
        return {};
    // The running window keeps its library and says why after the second
    // start has its answer.
    const QString message = QString::fromStdString(failure);
    if (!message.isEmpty())
        QTimer::singleShot(0, m_mainFrame.data(), [this, message]() { ShowError(m_mainFrame.data(), message); });
    return message.isEmpty() ? QStringLiteral("%1 was not opened.").arg(libraryPath) : message;
}

bool CCatalogApp::LoadLanguageLibrary()
{
    m_language = std::make_unique<LanguageResources>();
    std::string code = m_settings->ReadString(PREFERENCE_SECTION, "lang");
    if (code.empty())
        code = QLocale::system().name().left(2).toLower().toStdString();
    for (char& c : code)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A code that names no language folder (or is no word at all) falls back to English.
    if (!LanguageResources::IsValidLanguageCode(code) ||
        !QFileInfo::exists(QString::fromStdString(theResourceFolder + "/lang/" + code + "/strings.tsv")))
        code = "en";
    if (m_language->Load(theResourceFolder, code))
        return false;
    theLanguageCommand = LanguageCodeToCommand(code);
    return true;
}

bool CCatalogApp::RegisterCoverlink()
{
    m_coverlink = std::make_unique<com::InProcServer>();
    const std::string path = theProgramFolder + "/" + COVERLINK_FILE;
    if (Error error = m_coverlink->Load(path))
        return Fail(QStringLiteral("The component %1 could not be loaded.\n%2")
                        .arg(QString::fromLatin1(COVERLINK_FILE), QString::fromStdString(error.describe())));
    bool found = false;
    com::HRESULT result = m_coverlink->RegisterServer(&found);
    if (found && result != com::S_OK)
        return Fail(QStringLiteral("The component %1 could not be registered (%2).")
                        .arg(QString::fromLatin1(COVERLINK_FILE), QString::fromStdString(com::DescribeResult(result))));
    m_coverlinkRegistered = true;
    return true;
}

void CCatalogApp::UnregisterCoverlink()
{
    if (m_coverlink && m_coverlinkRegistered)
        m_coverlink->UnregisterServer();
    m_coverlinkRegistered = false;
}

int CCatalogApp::ExitInstance()
{
    CloseSplash(m_splash);
    if (m_mainFrame) {
        if (m_mainFrame->isVisible())
            m_mainFrame->close();
        delete m_mainFrame.data();
    }
    SetControlSettings(nullptr); // no control may write into the store once it closes
    if (m_recentListRead && m_settings)
        m_recent->WriteList(*m_settings);
    if (m_controller)
        (void)m_controller->Close(true); // the window's close saved what could be saved
    m_controller.reset();
    if (m_settingsOpened) {
        SaveSettings(nullptr);
        m_settings->Close(); // tries once more when the save above failed
    }
    m_settingsOpened = false;
    UnregisterCoverlink();
    m_coverlink.reset();
    m_singleInstance.reset();
    m_signalCloser.reset();
    m_mediaMonitor.reset();
    theDriveManager = nullptr;
    m_driveManager.reset();
    theLibraryPath.clear();
    theLibraryTitle.clear();
    theLibraryReadOnly = true;
    return m_exitStatus;
}

} // namespace orbica::shell
