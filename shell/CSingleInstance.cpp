#include "shell/CSingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

namespace orbica::shell {

namespace {

constexpr qint64 MAX_MESSAGE_BYTES = 64 * 1024;
// The first instance may first save its library or ask the user about it.
constexpr int ANSWER_TIMEOUT_MS = 60 * 1000;
constexpr const char* ANSWER_OK = "ok";
constexpr const char* ANSWER_ERROR = "error\t";

QString SafeForFileName(const QString& text)
{
    QString safe;
    for (QChar c : text)
        safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' ? c : QChar(u'_');
    return safe;
}

QString LoginName()
{
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(static_cast<qulonglong>(::getuid()));
}

} // namespace

CSingleInstance::CSingleInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::DisplayKey(const QString& waylandDisplay, const QString& x11Display)
{
    if (!waylandDisplay.isEmpty())
        return SafeForFileName(waylandDisplay);
    if (!x11Display.isEmpty())
        return SafeForFileName(x11Display);
    return QStringLiteral("nodisplay");
}

QString CSingleInstance::DefaultName()
{
    const QString file = QStringLiteral("orbica-%1-%2").arg(
        SafeForFileName(LoginName()),
        DisplayKey(qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY")));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(file);
    return file; // Qt places a bare name in the temporary folder
}

CSingleInstance::Outcome CSingleInstance::CreateOrForward(const QString& libraryPath, QString* reason, int timeoutMs)
{
    {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (socket.waitForConnected(timeoutMs)) {
            QByteArray message = libraryPath.toUtf8();
            message.append('\n');
            socket.write(message);
            socket.waitForBytesWritten(timeoutMs);
            // The answer: an instance of an older build closes without one.
            QByteArray answer;
            QElapsedTimer clock;
            clock.start();
            while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
                   socket.bytesAvailable() < MAX_MESSAGE_BYTES && clock.elapsed() < ANSWER_TIMEOUT_MS)
                socket.waitForReadyRead(200);
            answer = socket.readLine(MAX_MESSAGE_BYTES);
            socket.disconnectFromServer();
            if (answer.startsWith(ANSWER_ERROR)) {
                if (reason)
                    *reason = QString::fromUtf8(answer.mid(qstrlen(ANSWER_ERROR))).trimmed().replace(u'\t', u'\n');
                return Outcome::Refused;
            }
            return Outcome::Forwarded;
        }
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // Nobody answered, so the socket file is left over from a crash.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return Outcome::First; // run without the rule rather than not at all
    }
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    return Outcome::First;
}

void CSingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > MAX_MESSAGE_BYTES)
                    socket->abort();
                return;
            }
            const QString path = QString::fromUtf8(socket->readLine(MAX_MESSAGE_BYTES)).trimmed();
            // Handled outside the socket's own signal: the handler may open
            // dialogs, and the socket may go away meanwhile.
            QPointer<QLocalSocket> guarded(socket);
            QTimer::singleShot(0, this, [this, guarded, path]() {
                const QString failure = m_handler ? m_handler(path) : QString();
                if (!guarded)
                    return;
                QByteArray answer = failure.isEmpty() ? QByteArray(ANSWER_OK)
                                                      : ANSWER_ERROR + failure.toUtf8().replace('\n', '\t');
                answer.append('\n');
                guarded->write(answer);
                guarded->flush();
                guarded->disconnectFromServer();
            });
        });
    }
}

} // namespace orbica::shell
