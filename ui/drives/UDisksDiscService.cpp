/*
 * Mounts and ejects discs by blocking calls to udisks2 over the system bus. Both methods first
 * check that the service is registered, then derive the block device's object path from the device
 * name. Mount needs a single call; Eject looks up the drive behind the block device, unmounts the
 * file system if it is mounted, and only then ejects. A failed step ends the method with the error
 * filled in, so later steps never run.
 */
#include "ui/drives/UDisksDiscService.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QVariantMap>

namespace orbica::ui {

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.UDisks2");
const QString BLOCK_PATH = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");
const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");
const QString BLOCK = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString FILESYSTEM = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString DRIVE = QStringLiteral("org.freedesktop.UDisks2.Drive");

// Puts the device, the failed step and the bus's own message into one I/O error.
Error Refused(const std::string& device, const QString& what, const QDBusError& fault)
{
    return Error(ErrorCode::IoError, device + ": udisks " + what.toStdString() + ": " + fault.message().toStdString());
}

// A missing service gives NotFound, unlike the IoError of a refused call, so callers can tell the
// two apart. The connection is tested first because interface() is null without one.
bool ServiceRuns(const QDBusConnection& bus, Error* error)
{
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(SERVICE))
        return true;
    *error = Error(ErrorCode::NotFound, "udisks is not running on the system bus");
    return false;
}

// Keeps only the part after the last slash: "/dev/sr0" gives the block_devices path ending in
// "sr0".
QString BlockPath(const std::string& device)
{
    return BLOCK_PATH + QString::fromStdString(device).section(QLatin1Char('/'), -1);
}

} // namespace

// Both pointers must be valid, as they are written without a check. mountPoint is set only on
// success.
bool UDisksDiscService::Mount(const std::string& device, std::string* mountPoint, Error* error)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!ServiceRuns(bus, error))
        return false;
    QDBusInterface filesystem(SERVICE, BlockPath(device), FILESYSTEM, bus);
    filesystem.setTimeout(m_timeoutMs);
    // The empty map means no options. The reply is also invalid when its type is not a string.
    const QDBusReply<QString> mounted = filesystem.call(QStringLiteral("Mount"), QVariantMap());
    if (!mounted.isValid()) {
        *error = Refused(device, QStringLiteral("could not mount the disc"), mounted.error());
        return false;
    }
    *mountPoint = mounted.value().toStdString();
    return true;
}

bool UDisksDiscService::Eject(const std::string& device, Error* error)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!ServiceRuns(bus, error))
        return false;
    // The block object carries the Drive property and the file system, but Eject belongs to the
    // drive object, so two paths are needed.
    const QString blockPath = BlockPath(device);
    QDBusInterface properties(SERVICE, blockPath, PROPERTIES, bus);
    // The limit holds for each call separately: with the default 20000 ms, the four calls made
    // here on a mounted disc can add up to 80 s.
    properties.setTimeout(m_timeoutMs);
    const QDBusReply<QDBusVariant> drive = properties.call(QStringLiteral("Get"), BLOCK, QStringLiteral("Drive"));
    if (!drive.isValid()) {
        *error = Refused(device, QStringLiteral("does not know the device"), drive.error());
        return false;
    }
    const QString drivePath = qvariant_cast<QDBusObjectPath>(drive.value().variant()).path();

    // A block device with a file system: unmount it first when it is mounted.
    const QDBusReply<QDBusVariant> mounts = properties.call(QStringLiteral("Get"), FILESYSTEM, QStringLiteral("MountPoints"));
    // An invalid reply is no error here: a disc without a file system, such as an audio CD, has no
    // MountPoints, and ejecting goes straight on.
    if (mounts.isValid()) {
        QList<QByteArray> points;
        qvariant_cast<QDBusArgument>(mounts.value().variant()) >> points;
        // Only whether the list is empty matters; the paths themselves are not used.
        if (!points.isEmpty()) {
            QDBusInterface filesystem(SERVICE, blockPath, FILESYSTEM, bus);
            filesystem.setTimeout(m_timeoutMs);
            const QDBusMessage unmounted = filesystem.call(QStringLiteral("Unmount"), QVariantMap());
            if (unmounted.type() == QDBusMessage::ErrorMessage) {
                *error = Refused(device, QStringLiteral("could not unmount the disc"), QDBusError(unmounted));
                // A file system that will not unmount, for instance because a file is open, stops
                // the eject, and the disc stays in.
                return false;
            }
        }
    }
    QDBusInterface driveInterface(SERVICE, drivePath, DRIVE, bus);
    driveInterface.setTimeout(m_timeoutMs);
    const QDBusMessage ejected = driveInterface.call(QStringLiteral("Eject"), QVariantMap());
    if (ejected.type() == QDBusMessage::ErrorMessage) {
        *error = Refused(device, QStringLiteral("could not eject"), QDBusError(ejected));
        return false;
    }
    return true;
}

} // namespace orbica::ui
