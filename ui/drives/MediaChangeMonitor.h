// Tells when a disc is inserted or taken out of a CD/DVD drive, and when a
// drive comes or goes, from udev's events on a socket notifier in the
// thread that owns the monitor (the user-interface thread).
#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace orbica::ui {

// What an udev event of the block subsystem means for the drives.
enum class DriveEvent { None, MediaChanged, DriveAdded, DriveRemoved };
DriveEvent ClassifyDriveEvent(const QString& action, const QString& deviceNode, bool diskMediaChange);

class MediaChangeMonitor : public QObject {
    Q_OBJECT
public:
    explicit MediaChangeMonitor(QObject* parent = nullptr);
    ~MediaChangeMonitor() override;

    // False when udev could not be reached (in a container, say): no events
    // will come, and the drives are read again only when asked.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void mediaChanged(const QString& deviceNode);
    void drivesChanged();

private:
    void readEvents();

    struct udev* m_udev = nullptr;
    struct udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace orbica::ui
