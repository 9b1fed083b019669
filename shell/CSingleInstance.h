// The single-instance rule: the first program of a user on a display
// listens on a local socket named after the login and the display; a second
// start connects, hands over its library argument (possibly empty), waits
// for the answer and ends. The first instance brings its main window to the
// front, tries the library it was handed and answers whether it opened; a
// library that does not open leaves the first instance as it was.
//
// Wire form, one line each way (UTF-8): the second start sends
// "<library path>\n"; the first answers "ok\n" or "error\t<reason>\n".
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace orbica::shell {

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    // What the first instance does with a handed library: an empty text
    // when all went well, else the reason the second start reports.
    using ActivationHandler = std::function<QString(const QString& libraryPath)>;

    enum class Outcome {
        First,     // this process is the first instance and now listens
        Forwarded, // another instance took the library
        Refused,   // another instance answered, but could not open the library
    };

    // name: the socket name; by default one per login and display.
    explicit CSingleInstance(QString name = DefaultName(), QObject* parent = nullptr);
    ~CSingleInstance() override;

    // Becomes the first instance, or hands libraryPath to the one that is.
    // A stale socket of a crashed instance is removed and taken over.
    // *reason gets the first instance's answer when it refused.
    Outcome CreateOrForward(const QString& libraryPath, QString* reason = nullptr, int timeoutMs = 2000);

    void SetActivationHandler(ActivationHandler handler) { m_handler = std::move(handler); }

    // "orbica-<login>-<display>": a start on another display or by another
    // login is a first instance of its own. The socket lives in
    // $XDG_RUNTIME_DIR when it is set (private to the user), else in the
    // temporary folder.
    static QString DefaultName();
    // The display part of the name: $WAYLAND_DISPLAY, else $DISPLAY, made
    // safe for a file name; "nodisplay" when neither is set.
    static QString DisplayKey(const QString& waylandDisplay, const QString& x11Display);

private:
    void OnNewConnection();

    QString m_name;                    // local socket name (or full path)
    QLocalServer* m_server = nullptr;  // listening while this is the first instance
    ActivationHandler m_handler;
};

} // namespace orbica::shell
