#include "shell/CSingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace orbica::shell {

namespace {

constexpr qint64 MAX_MESSAGE_BYTES = 64 * 1024;

} // namespace

CSingleInstance::CSingleInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::DefaultName()
{
    return QStringLiteral("orbica-%1").arg(static_cast<qulonglong>(::getuid()));
}

bool CSingleInstance::CreateOrForward(const QString& libraryPath, int timeoutMs)
{
    {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (socket.waitForConnected(timeoutMs)) {
            QByteArray message = libraryPath.toUtf8();
            message.append('\n');
            socket.write(message);
            socket.waitForBytesWritten(timeoutMs);
            socket.disconnectFromServer();
            return false;
        }
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // Nobody answered, so the socket file is left over from a crash.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return true; // run without the rule rather than not at all
    }
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    return true;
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
            QString path = QString::fromUtf8(socket->readLine(MAX_MESSAGE_BYTES)).trimmed();
            emit activationRequested(path);
            socket->disconnectFromServer();
        });
    }
}

} // namespace orbica::shell
