// SIGTERM and SIGINT close the program as closing its main window does (so
// the library is saved by the close rules), as a desktop program is expected
// to on logout. The handler only writes a byte to a pipe; the pipe's reader
// on the user-interface thread emits closeRequested.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace orbica::shell {

class CSignalCloser : public QObject {
    Q_OBJECT
public:
    explicit CSignalCloser(QObject* parent = nullptr);
    ~CSignalCloser() override;

    // Installs the handlers; false when the pipe could not be made.
    bool Install();

signals:
    void closeRequested(int signalNumber);

private:
    void OnReadable();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace orbica::shell
