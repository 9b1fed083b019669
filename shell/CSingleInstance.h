// The single-instance rule: the first program of a user listens on a local
// socket named after the user; a second start connects, hands over its
// library argument (possibly empty) and ends. The first instance brings its
// main window to the front and opens the library it was handed.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace orbica::shell {

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the socket name; by default one per user ("orbica-<uid>").
    explicit CSingleInstance(QString name = DefaultName(), QObject* parent = nullptr);
    ~CSingleInstance() override;

    // True when this process is the first instance (it now listens). False
    // when another instance answers; then the library path has been handed
    // to it. A stale socket of a crashed instance is removed and taken over.
    bool CreateOrForward(const QString& libraryPath, int timeoutMs = 2000);

    static QString DefaultName();

signals:
    // Another start asked the first instance to come forward (and to open
    // libraryPath when it is not empty).
    void activationRequested(const QString& libraryPath);

private:
    void OnNewConnection();

    QString m_name;                    // local socket name
    QLocalServer* m_server = nullptr;  // listening while this is the first instance
};

} // namespace orbica::shell
