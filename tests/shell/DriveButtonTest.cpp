// The drive button and menu over stand-in drives: one drive shows its tray
// on the button and is opened and closed by it; several get a menu (also in
// the main menu, in place of the button's item) whose items toggle their
// drive; while a modal window runs, the drives are left alone.
#include "shell/CDriveButton.h"
#include "shell/StandInDrives.h"

#include "drives/CCDDriveManager.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMainWindow>
#include <QtTest>

using namespace orbica;
using namespace orbica::shell;

namespace {

std::string Model(const char* name) { return std::string(ORBICA_TEST_DATA_DIR) + "/drives/" + name; }

// An icon's cache key identifies its image, so the two icons can be told apart by comparing keys,
// without looking at pixels.
QIcon Coloured(Qt::GlobalColor colour)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

class DriveButtonTest : public QObject {
    Q_OBJECT
private slots:
    void oneDriveShowsAndTogglesItsTray()
    {
        drives::CCDDriveManager manager;
        std::string problem;
        QVERIFY(AddStandInDrives(manager, Model("audio-one-track.json").c_str(), &problem));
        QCOMPARE(manager.GetDriveCount(), 1);
        QMainWindow window;
        QAction button(QStringLiteral("Drives"));
        CDriveButton drive(&button, &window);
        const QIcon open = Coloured(Qt::red), closed = Coloured(Qt::blue);
        drive.SetTrayIcons(open, closed);
        drive.SetTexts(QStringLiteral("Drives"), QStringLiteral("Tray open"), QStringLiteral("Tray closed"));
        // Attaching the manager already brings the button up to date; the closed text and icon
        // show before any trigger.
        drive.SetDriveManager(&manager);
        QCOMPARE(button.iconText(), QStringLiteral("Tray closed"));
        QCOMPARE(button.icon().cacheKey(), closed.cacheKey());
        drive.Trigger(nullptr);
        QVERIFY(manager.IsTrayOpen(0));
        QCOMPARE(button.iconText(), QStringLiteral("Tray open"));
        QCOMPARE(button.icon().cacheKey(), open.cacheKey());
        drive.Trigger(nullptr);
        QVERIFY(!manager.IsTrayOpen(0));
        QCOMPARE(button.iconText(), QStringLiteral("Tray closed"));

        // A modal window's workers own the drives: nothing is sent.
        QDialog modal(&window);
        modal.setModal(true);
        modal.show();
        // Showing a dialog takes effect through the event loop, so the test waits until it really
        // is the active modal widget.
        QVERIFY(QTest::qWaitFor([&]() { return QApplication::activeModalWidget() == &modal; }, 2000));
        // The tray is closed at this point, so a trigger that got through would open it.
        drive.Trigger(nullptr);
        QVERIFY(!manager.IsTrayOpen(0));
        modal.hide();
    }

    void severalDrivesGoThroughTheMenu()
    {
        drives::CCDDriveManager manager;
        std::string problem;
        // The value holds two models with a semicolon between them, and the second carries a path
        // after an equals sign; the drive count of 2 confirms the split.
        const std::string value = Model("audio-one-track.json") + ";" + Model("data.json") + "=/tmp";
        QVERIFY(AddStandInDrives(manager, value.c_str(), &problem));
        QCOMPARE(manager.GetDriveCount(), 2);
        QMainWindow window;
        QAction button(QStringLiteral("&Drive Tray"));
        CDriveButton drive(&button, &window);
        drive.SetTexts(QStringLiteral("Drives"), QStringLiteral("Tray open"), QStringLiteral("Tray closed"));
        drive.SetDriveManager(&manager);
        // With two drives there is no single tray state to show, so the button keeps its general
        // text.
        QCOMPARE(button.iconText(), QStringLiteral("Drives"));

        // The signal is sent by hand to bring the menu up to date without popping it up. It is
        // sent again after the toggle, because the item texts are refreshed at that moment.
        emit drive.menu()->aboutToShow();
        QCOMPARE(drive.menu()->actions().size(), 2);
        QCOMPARE(drive.menu()->actions()[1]->text(), QString("stand-in-2 %1 Tray closed").arg(QChar(0x2192)));
        QCOMPARE(drive.menu()->actions()[1]->data().toInt(), 163);
        // Item 1 belongs to drive 1; drive 0 must stay closed.
        drive.menu()->actions()[1]->trigger();
        QVERIFY(manager.IsTrayOpen(1));
        QVERIFY(!manager.IsTrayOpen(0));
        emit drive.menu()->aboutToShow();
        QCOMPARE(drive.menu()->actions()[1]->text(), QString("stand-in-2 %1 Tray open").arg(QChar(0x2192)));

        // The main menu carries the drive menu in place of the button's item.
        QMenuBar bar;
        QMenu* tools = bar.addMenu(QStringLiteral("Tools"));
        tools->addAction(&button);
        tools->addAction(QStringLiteral("Preferences"));
        drive.AttachToMenuBar(&bar);
        QVERIFY(!tools->actions().contains(&button));
        // The submenu takes the very place of the removed item, index 0, ahead of "Preferences",
        // and keeps the action's text with its "&".
        QCOMPARE(tools->actions()[0]->menu(), drive.menu());
        QCOMPARE(tools->actions()[0]->text(), QStringLiteral("&Drive Tray"));
    }

    void aModelThatCannotBeReadIsSaid()
    {
        drives::CCDDriveManager manager;
        std::string problem;
        // A null value is no error and adds no drives.
        QVERIFY(AddStandInDrives(manager, nullptr, &problem));
        QVERIFY(!AddStandInDrives(manager, "/nonexistent/model.json", &problem));
        // The message must name the file that failed, and the failed call must leave no drive
        // behind.
        QVERIFY(problem.find("/nonexistent/model.json") != std::string::npos);
        QCOMPARE(manager.GetDriveCount(), 0);
    }
};

QTEST_MAIN(DriveButtonTest)
#include "DriveButtonTest.moc"
