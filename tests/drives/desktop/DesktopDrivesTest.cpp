// The desktop side of the drives: udev events classified, the monitor and
// the udisks ejector harmless where their services are missing.
#include "ui/drives/MediaChangeMonitor.h"
#include "ui/drives/UDisksDiscService.h"

#include <QElapsedTimer>
#include <QtTest>

using orbica::ui::ClassifyDriveEvent;
using orbica::ui::DriveEvent;

// Qt Test runs the private slots one by one and takes a slot ending in _data as the source of rows
// for the slot of the same name.
class DesktopDrivesTest : public QObject {
    Q_OBJECT
private slots:
    void classifiesEvents_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("mediaChange");
        QTest::addColumn<int>("event");
        // The event is passed as an int, so the enum doesn't have to be registered with Qt's
        // meta-type system.
        QTest::newRow("disc in or out") << "change" << "/dev/sr0" << true << int(DriveEvent::MediaChanged);
        QTest::newRow("other change") << "change" << "/dev/sr0" << false << int(DriveEvent::None);
        QTest::newRow("drive plugged") << "add" << "/dev/sr1" << false << int(DriveEvent::DriveAdded);
        QTest::newRow("drive unplugged") << "remove" << "/dev/sr1" << false << int(DriveEvent::DriveRemoved);
        // This row differs from the first only in its node, so the device name decides, not the
        // media flag.
        QTest::newRow("a hard disk") << "change" << "/dev/sda" << true << int(DriveEvent::None);
    }
    void classifiesEvents()
    {
        QFETCH(QString, action);
        QFETCH(QString, node);
        QFETCH(bool, mediaChange);
        QFETCH(int, event);
        QCOMPARE(int(ClassifyDriveEvent(action, node, mediaChange)), event);
    }

    void monitorStartsOrStaysQuiet()
    {
        orbica::ui::MediaChangeMonitor monitor;
        QSignalSpy changes(&monitor, &orbica::ui::MediaChangeMonitor::mediaChanged);
        // Runs the event loop for 50 ms, so that a signal wrongly sent at start has time to
        // arrive. The check holds with or without a working udev.
        QTest::qWait(50);
        QCOMPARE(changes.count(), 0);
    }

    void ejectorWithoutUdisksFailsAtOnceWithAMessage()
    {
        // Looks both for an address set in the environment and for the usual socket, since either
        // could lead to a live udisks service.
        if (qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS") || QFile::exists("/run/dbus/system_bus_socket"))
            QSKIP("a system bus runs here; ejecting would move a real tray");
        orbica::ui::UDisksDiscService ejector(2000);
        orbica::Error error;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!ejector.Eject("/dev/sr0", &error));
        QVERIFY2(error.message.find("udisks") != std::string::npos, error.message.c_str());
        std::string mountPoint;
        QVERIFY(!ejector.Mount("/dev/sr0", &mountPoint, &error));
        QVERIFY(mountPoint.empty());
        // Eject and Mount together must take less than 2000 ms, so a missing service has to be
        // noticed at once instead of being waited for.
        QVERIFY(timer.elapsed() < 2000);
    }
};

// The guiless main creates a core application only: the event loop works and no display is needed.
QTEST_GUILESS_MAIN(DesktopDrivesTest)
#include "DesktopDrivesTest.moc"
