/*
 * Turns udev's netlink events into Qt signals about optical drives. The constructor opens a
 * monitor and watches its socket; when data arrives, readEvents drains the queue, has
 * ClassifyDriveEvent judge each event and emits the matching signal. If any step of the setup
 * fails, no notifier is made and the object stays inactive.
 */
#include "ui/drives/MediaChangeMonitor.h"

#include <QSocketNotifier>
#include <libudev.h>

namespace orbica::ui {

DriveEvent ClassifyDriveEvent(const QString& action, const QString& deviceNode, bool diskMediaChange)
{
    // "/dev/sr0" passes, while "/dev/sda" and an event without a device node give None.
    if (!deviceNode.startsWith(QLatin1String("/dev/sr")))
        return DriveEvent::None;
    if (action == QLatin1String("add"))
        return DriveEvent::DriveAdded;
    if (action == QLatin1String("remove"))
        return DriveEvent::DriveRemoved;
    // A change event without the media flag says nothing about the disc, so it is ignored.
    if (action == QLatin1String("change") && diskMediaChange)
        return DriveEvent::MediaChanged;
    return DriveEvent::None;
}

MediaChangeMonitor::MediaChangeMonitor(QObject* parent) : QObject(parent)
{
    m_udev = udev_new();
    if (!m_udev)
        return;
    // The "udev" source delivers events after udev has processed its rules, with their properties
    // filled in.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", "disk") < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0)
        return;
    const int fd = udev_monitor_get_fd(m_monitor);
    if (fd < 0)
        return;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MediaChangeMonitor::readEvents);
}

MediaChangeMonitor::~MediaChangeMonitor()
{
    // The notifier goes first, because unreferencing the monitor closes the socket it watches.
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

void MediaChangeMonitor::readEvents()
{
    // The socket is non-blocking: take every queued event.
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        // Each of these three may be null when the event lacks the value, hence the fallbacks
        // below.
        const char* node = udev_device_get_devnode(device);
        const char* action = udev_device_get_action(device);
        const char* change = udev_device_get_property_value(device, "DISK_MEDIA_CHANGE");
        const QString deviceNode = QString::fromLocal8Bit(node ? node : "");
        switch (ClassifyDriveEvent(QString::fromLatin1(action ? action : ""), deviceNode,
                                   change && change[0] == '1')) {
        case DriveEvent::MediaChanged: emit mediaChanged(deviceNode); break;
        case DriveEvent::DriveAdded:
        case DriveEvent::DriveRemoved: emit drivesChanged(); break;
        case DriveEvent::None: break;
        }
        // Every received device is a reference owned here and must be released on each turn.
        udev_device_unref(device);
    }
}

} // namespace orbica::ui
