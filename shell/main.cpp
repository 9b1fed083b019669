// orbica: the cataloguer's program. Builds the process-wide objects in
// start-up order, runs the window until it closes, and shuts down in reverse.
#include "shell/CCatalogApp.h"
#include "shell/LibrarySchemeHandler.h"

#include <QApplication>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    // The web views' schemes must be known before the application object.
    orbica::shell::RegisterWebSchemes();
    if (::getuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0); // the renderer sandbox refuses to run as root

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbica+"));
    QApplication::setOrganizationName(QStringLiteral("Orbica"));
    QApplication::setQuitOnLastWindowClosed(true);

    std::vector<std::string> arguments(argv + 1, argv + argc);
    orbica::shell::CCatalogApp app;
    if (!app.InitInstance(arguments)) {
        app.ExitInstance();
        return app.exitStatus();
    }
    int status = QApplication::exec();
    int exitStatus = app.ExitInstance();
    return status != 0 ? status : exitStatus;
}
