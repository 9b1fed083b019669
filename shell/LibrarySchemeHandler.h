// Serves "orbica:" URLs to the program's web views through the registered
// protocol handler (Coverlink), and answers "app:" requests, which the HTML
// controls take as commands before they navigate, with a refusal.
#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace orbica::shell {

class LibrarySchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// Registers the "orbica" and "app" schemes; must run before QApplication.
void RegisterWebSchemes();
// Installs the handlers on the default web profile (once).
void InstallWebSchemeHandlers();

} // namespace orbica::shell
