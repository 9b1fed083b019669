/*
 * Loads a saved page in a web engine page that no window shows, prints it to PDF in memory and
 * writes the bytes to the target file. Loading and printing finish through callbacks, so a local
 * event loop runs until one of them, or the time limit, ends it.
 */
#include "reports/reportui/ReportPdfPrinter.h"

#include "platform/core/AtomicFileWriter.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>
#include <unistd.h>

namespace orbica::reportui {

namespace {

constexpr int LOAD_TIMEOUT_MS = 120000;

std::unique_ptr<QApplication> MakeApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium does not start as root with its sandbox on.
    if (::getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext.debug=false");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // QApplication keeps references to argc and argv, so they must outlive this function.
    static int argc = 1;
    static char name[] = "orbica-tool-pdf";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

Error PrintPageToPdf(const std::string& page, const std::string& path)
{
    std::unique_ptr<QApplication> application = MakeApplication();
    Error result(ErrorCode::IoError, "the page did not load in time");
    {
        // Locals are destroyed in reverse order: the page before its profile, and both before the
        // application declared outside this block.
        QWebEngineProfile profile;
        QWebEnginePage webPage(&profile);
        QEventLoop loop;
        // One limit for loading and printing together: 120000 ms, or two minutes.
        QTimer::singleShot(LOAD_TIMEOUT_MS, &loop, &QEventLoop::quit);
        QObject::connect(&webPage, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
            if (!ok) {
                result = Error(ErrorCode::IoError, "the page did not load");
                loop.quit();
                return;
            }
            webPage.printToPdf([&](const QByteArray& pdf) {
                result = pdf.isEmpty() ? Error(ErrorCode::IoError, "the page could not be printed")
                                       : AtomicFileWriter::WriteFile(path, std::string_view(pdf.constData(), pdf.size()));
                loop.quit();
            });
        });
        webPage.load(QUrl::fromLocalFile(QString::fromStdString(page)));
        loop.exec();
    }
    return result;
}

} // namespace orbica::reportui
