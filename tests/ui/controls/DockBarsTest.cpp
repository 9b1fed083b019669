// The docking bars and their stored state: the keys of the dock state, the
// bar sizes, the window-list tabs, the bottom bar's close rules, and a left
// bar that comes back at its width after the window is made anew.
#include "ui/controls/CLibraryBar.h"
#include "ui/controls/CMoreTabs.h"
#include "ui/controls/CTabBar.h"
#include "ui/controls/CWindowListTabCtrl.h"
#include "ui/controls/MainWindowDockState.h"
#include "ui/ProgramGlobals.h"

#include "catalogue/settings/CSettingsStore.h"

#include "tests/ui/controls/FakePane.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace orbica::shell;
using orbica::testing::FakePane;

namespace {

// Records the order in which widgets are shown and hidden.
class VisibilityLog : public QObject {
public:
    // Entries such as "show a" or "hide b", in the order in which the events came.
    QStringList events;
    void Watch(QWidget* widget) { widget->installEventFilter(this); }

protected:
    // These two events tell that a widget was shown or hidden relative to its parent. Returning
    // false passes each event on, so watching does not change what the widget does.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::ShowToParent)
            events << QStringLiteral("show ") + object->objectName();
        else if (event->type() == QEvent::HideToParent)
            events << QStringLiteral("hide ") + object->objectName();
        return false;
    }
};

// The parent owns the widget. The object name is what VisibilityLog writes, so it tells the
// widgets apart in the log.
QWidget* Named(const QString& name, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    return widget;
}

// A main window with the library bar at the left and the tab bar at the bottom. The window owns
// both bars, so the two pointers are valid as long as the Frame is.
struct Frame {
    QMainWindow window;
    CLibraryBar* library;
    CTabBar* bottom;
    Frame()
    {
        window.setCentralWidget(new QWidget(&window));
        library = new CLibraryBar(new QTreeWidget, new QTreeWidget, &window);
        bottom = new CTabBar(&window);
        window.addDockWidget(Qt::LeftDockWidgetArea, library);
        window.addDockWidget(Qt::BottomDockWidgetArea, bottom);
        window.resize(800, 600);
    }
    // Saving and loading both get this list, so the two sides of a round trip name the same bars.
    QList<CSizingControlBar*> bars() const { return {library, bottom}; }
};

} // namespace

// Each test starts from an empty settings store, while the folder it lies in is shared by the
// whole run.
class DockBarsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<orbica::CSettingsStore> m_store;

    // A key that is missing reads as -999, a value no test stores, so comparing with it proves
    // that a key was not written.
    int Int(const std::string& section, const char* key, int fallback = -999) const
    {
        return m_store->ReadInt(section, key, fallback);
    }

private slots:
    void init()
    {
        // Removed before the store is opened, so that no keys of the test before are read in.
        QFile::remove(m_dir.filePath(QStringLiteral("bars.cfg")));
        m_store = std::make_unique<orbica::CSettingsStore>(m_dir.filePath(QStringLiteral("bars.cfg")).toStdString(), "u");
        QVERIFY(m_store->Open());
        CMoreTabs::SetPaneFactory([](int type, QWidget* owner) { return new FakePane(type, owner); });
    }

    void dockStateKeysRoundTrip()
    {
        CSettingsDockState state;
        state.screenSize = QSize(1920, 1080);
        auto add = [&](auto&& fill) {
            auto record = std::make_unique<CSettingsBarInfo>();
            fill(*record);
            state.bars.push_back(std::move(record));
        };
        add([](CSettingsBarInfo& r) { r.barId = DOCKBAR_TOP; r.dockBar = true; r.barIds = {0}; });  // empty side
        add([](CSettingsBarInfo& r) { r.barId = DOCKBAR_LEFT; r.dockBar = true; r.barIds = {0, 124, 0}; });
        // This record moves away from the defaults, because default values are left out of the
        // settings and would not show whether they are read back.
        add([](CSettingsBarInfo& r) {
            r.barId = 125;
            r.visible = false;
            r.floating = true;
            r.horizontal = false;
            r.position = QPoint(300, 200);
            r.mruWidth = 90;
            r.docking = true;
            r.mruDockId = DOCKBAR_BOTTOM;
            // setCoords takes the edges, not a size: left 1, top 2, right 3, bottom 4. The checks
            // for 4 under the bottom key and 3 for right() rely on that.
            r.mruDockRect.setCoords(1, 2, 3, 4);
            r.mruFloatStyle = 0x2000;
            r.mruFloatPosition = QPoint(5, 6);
        });
        state.SaveToSettings(*m_store, "BarState");
        // Three records were added but two are counted. Skipping the empty side closes the gap in
        // the numbers, so the left side is Bar0 and bar 125 is Bar1.
        QCOMPARE(Int("BarState-Summary", "Bars"), 2);  // the empty side is not written
        QCOMPARE(Int("BarState-Summary", "ScreenCX"), 1920);
        QCOMPARE(Int("BarState-Bar0", "BarID"), int(DOCKBAR_LEFT));
        QCOMPARE(Int("BarState-Bar0", "Visible"), -999);  // defaults are not written
        QCOMPARE(Int("BarState-Bar0", "XPos"), -999);
        // The zeros around 124 count as entries, which puts 124 at index 1.
        QCOMPARE(Int("BarState-Bar0", "Bars"), 3);
        QCOMPARE(Int("BarState-Bar0", "Bar.1"), 124);
        QCOMPARE(Int("BarState-Bar1", "Visible"), 0);
        QCOMPARE(Int("BarState-Bar1", "Horz"), 0);
        QCOMPARE(Int("BarState-Bar1", "MRUDockBottomPos"), 4);
        QCOMPARE(Int("BarState-Bar1", "Bars"), -999);  // a list of one entry or none

        CSettingsDockState loaded;
        // The same size as the stored screen, so the positions come back unscaled.
        loaded.currentScreenSize = QSize(1920, 1080);
        loaded.LoadFromSettings(*m_store, "BarState");
        QCOMPARE(loaded.bars.size(), size_t(2));
        const CSettingsBarInfo& bar = *loaded.FindBar(125);
        QVERIFY(!bar.visible && bar.floating && !bar.horizontal && bar.docking);
        QCOMPARE(bar.position, QPoint(300, 200));
        QCOMPARE(bar.mruWidth, 90);
        QCOMPARE(bar.mruDockId, unsigned(DOCKBAR_BOTTOM));
        QCOMPARE(bar.mruDockRect.right(), 3);
        QCOMPARE(bar.mruFloatPosition, QPoint(5, 6));
        QCOMPARE(loaded.FindBar(DOCKBAR_LEFT)->barIds, (std::vector<quintptr>{0, 124, 0}));

        // Shown again: the section is emptied first, so no "Visible" remains.
        state.bars[2]->visible = true;
        state.SaveToSettings(*m_store, "BarState");
        QCOMPARE(Int("BarState-Bar1", "Visible"), -999);

        // Positions follow a change of screen size.
        CSettingsDockState halved;
        // Half the stored 1920 by 1080, so the position (300, 200) becomes (150, 100).
        halved.currentScreenSize = QSize(960, 540);
        halved.LoadFromSettings(*m_store, "BarState");
        QCOMPARE(halved.FindBar(125)->position, QPoint(150, 100));
    }

    void barSizesAndTheirMinimums()
    {
        SizingBarSizes sizes;
        // With no stored size the values passed in are kept and then raised: 20 by 20 becomes 33
        // by 32, while the horizontal size already lies above both minimums.
        sizes.vertical = QSize(20, 20);  // below the minimums
        LoadBarSizes(*m_store, "BarState", 124, sizes, QPoint());
        QCOMPARE(sizes.vertical, QSize(33, 32));  // nothing stored: raised to the minimums
        QCOMPARE(sizes.horizontal, QSize(200, 100));

        sizes.horizontal = QSize(10, 500);
        sizes.floating = QSize(640, 5);
        SaveBarSizes(*m_store, "BarState", 124, sizes);
        // Saving writes the 10 as it is. The minimum is applied on loading, where 10 by 500
        // becomes 33 by 500.
        QCOMPARE(Int("BarState-SCBar-124", "sizeHorzCX"), 10);
        SizingBarSizes read;
        LoadBarSizes(*m_store, "BarState", 124, read, QPoint());
        QCOMPARE(read.horizontal, QSize(33, 500));
        // Each side is raised on its own: 640 stays and 5 becomes 32.
        QCOMPARE(read.floating, QSize(640, 32));

        // A floating record that lists the bar is moved and rewritten each load.
        CSettingsDockState state;
        auto floating = std::make_unique<CSettingsBarInfo>();
        floating->barId = 0xE820;
        floating->floating = true;
        floating->position = QPoint(100, 100);
        // The list of bar ids is what ties this record to bar 124; the record's own id is a
        // different one.
        floating->barIds = {0, 124, 0};
        state.bars.push_back(std::move(floating));
        state.SaveToSettings(*m_store, "BarState");
        // Each load adds the offset to the stored position: x goes 100, 101, 102 and y goes 100,
        // 119, 138. Two loads show that the moved position was written back.
        LoadBarSizes(*m_store, "BarState", 124, read, QPoint(1, 19));
        LoadBarSizes(*m_store, "BarState", 124, read, QPoint(1, 19));
        QCOMPARE(Int("BarState-Bar0", "XPos"), 102);
        QCOMPARE(Int("BarState-Bar0", "YPos"), 138);
        // Bar 125 is not in the record's list, so its load leaves the position alone.
        LoadBarSizes(*m_store, "BarState", 125, read, QPoint(1, 19));  // another bar: untouched
        QCOMPARE(Int("BarState-Bar0", "XPos"), 102);
    }

    void resizedLeftBarComesBackAtItsWidth()
    {
        int width = 0;
        {
            // The inner block ends this window before the second is built, so the width can only
            // come back through the settings.
            Frame frame;
            frame.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
            // The docks are resized after the window is exposed, once its layout is in use, and
            // the wait below gives the layout time to follow.
            frame.window.resizeDocks({frame.library}, {263}, Qt::Horizontal);
            QTRY_COMPARE(frame.library->width(), 263);
            frame.bottom->hide();
            // Read again after the bottom bar is hidden, so that the comparison uses the width at
            // the moment of saving.
            width = frame.library->width();
            SaveMainWindowBars(*m_store, frame.window, frame.bars());
        }
        QVERIFY(m_store->Save());
        // A second store on the same file reads what was really saved, not what the first one
        // holds in memory.
        orbica::CSettingsStore reopened(m_store->GetFilePath(), "u");
        QVERIFY(reopened.Open());
        Frame frame;
        // Loaded before the window is shown, so its first layout already has the stored width and
        // the hidden bar.
        LoadMainWindowBars(reopened, frame.window, frame.bars());
        frame.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        QTRY_COMPARE(frame.library->width(), width);
        QVERIFY(frame.bottom->isHidden());
        QCOMPARE(frame.window.dockWidgetArea(frame.library), Qt::LeftDockWidgetArea);
    }

    // A floating bar stored where no screen is now (a second monitor gone,
    // a screen size that no longer fits, a damaged file) comes back on a
    // screen and no larger than it: the library bar has no close button
    // and no command, so off-screen it would be lost for good.
    void floatingBarStoredOffTheScreenComesBackOnIt_data()
    {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("floatingSize");
        QTest::addColumn<QSize>("savedScreen");
        // An invalid saved screen makes the test store the present screen size, so these positions
        // are not scaled.
        QTest::newRow("far right and down") << QPoint(20000, 15000) << QSize(200, 300) << QSize();
        QTest::newRow("left of every screen") << QPoint(-3000, 50) << QSize(200, 300) << QSize();
        QTest::newRow("larger than the screen") << QPoint(10, 10) << QSize(9000, 9000) << QSize();
        // Inside the limits as stored, but pushed out by the scaling: on a screen 1920 wide, 700
        // becomes 700 * 1920 / 100 = 13440.
        QTest::newRow("scaled from a tiny screen") << QPoint(700, 500) << QSize(200, 300) << QSize(100, 100);
    }
    void floatingBarStoredOffTheScreenComesBackOnIt()
    {
        QFETCH(QPoint, position);
        QFETCH(QSize, floatingSize);
        QFETCH(QSize, savedScreen);
        // The available area leaves out what the desktop reserves, such as a panel.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        {
            CSettingsDockState state;
            state.screenSize = savedScreen.isValid() ? savedScreen : QGuiApplication::primaryScreen()->size();
            auto record = std::make_unique<CSettingsBarInfo>();
            record->barId = CLibraryBar::CONTROL_ID;
            record->floating = true;
            record->position = position;
            // The record has to list the bar, because loading the sizes looks through the lists of
            // floating records to find the position.
            record->barIds = {0, CLibraryBar::CONTROL_ID, 0};
            state.bars.push_back(std::move(record));
            state.SaveToSettings(*m_store, BAR_STATE_PROFILE);
            SizingBarSizes sizes;
            sizes.floating = floatingSize;
            // The position and the size are stored apart, the one in the bar's record and the
            // other under the sizes, and the load has to bring them together.
            SaveBarSizes(*m_store, BAR_STATE_PROFILE, CLibraryBar::CONTROL_ID, sizes);
        }
        Frame frame;
        LoadMainWindowBars(*m_store, frame.window, frame.bars());
        frame.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        // Checked first: a bar that was docked again would be on the screen too, but it would not
        // be the restored floating bar.
        QVERIFY(frame.library->isFloating() && frame.library->isVisible());
        // Its title bar on the screen, its contents no larger than it.
        const QRect placed(frame.library->frameGeometry().topLeft(), frame.library->size());
        // Only the top left corner has to lie on the screen, so the bar may reach over an edge,
        // but neither side may be longer than the screen's.
        QVERIFY2(screen.contains(placed.topLeft()) && placed.width() <= screen.width() &&
                     placed.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())
                                .arg(screen.width()).arg(screen.height())));
    }

    // A stored state that hides the library bar (a damaged or edited file)
    // leaves it shown: it has no close button, so nothing could show it.
    void aBarWithoutCloseButtonIsNeverRestoredHidden()
    {
        CSettingsDockState state;
        // Both bars get the same hidden record, so the different outcome below comes from the bars
        // and not from what was stored.
        for (int id : {CLibraryBar::CONTROL_ID, CTabBar::CONTROL_ID}) {
            auto record = std::make_unique<CSettingsBarInfo>();
            record->barId = static_cast<unsigned>(id);
            record->visible = false;
            state.bars.push_back(std::move(record));
        }
        state.SaveToSettings(*m_store, BAR_STATE_PROFILE);
        Frame frame;
        LoadMainWindowBars(*m_store, frame.window, frame.bars());
        frame.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        QVERIFY(frame.library->isVisible());
        QVERIFY(frame.bottom->isHidden()); // the bottom bar closes by its button and opens with its command
    }

    void windowListTabsShowOneGroup()
    {
        QWidget host;
        CWindowListTabCtrl tabs(&host);
        tabs.addTab(QStringLiteral("one"));
        tabs.addTab(QStringLiteral("two"));
        QWidget* a = Named(QStringLiteral("a"), &host);
        QWidget* b = Named(QStringLiteral("b"), &host);
        QWidget* c = Named(QStringLiteral("c"), &host);
        // Shows the three children along with the host, so that a widget found hidden later was
        // hidden by the tab control.
        host.show();
        // The tabs have the indexes 0 and 1, so 2 is the first one out of range.
        QVERIFY(!tabs.AddWindow(c, 2));  // no such tab: nothing changes
        QVERIFY(c->isVisible());
        QVERIFY(tabs.AddWindow(a, 0));
        QVERIFY(tabs.AddWindow(b, 1));
        QVERIFY(tabs.AddWindow(c, 1));
        QVERIFY(!a->isVisible() && !b->isVisible());  // added windows start hidden
        // Needed even for the current tab, since adding a window hides it whichever tab it belongs
        // to.
        tabs.ShowTabWindows(0, true);
        // Made after the setup, so that the log holds only what selecting a tab does.
        VisibilityLog log;
        for (QWidget* w : {a, b, c})
            log.Watch(w);
        QCOMPARE(tabs.SelectTab(0), 0);  // already current: nothing shown or hidden
        QVERIFY(log.events.isEmpty());
        // The return value is the tab that was current before, here 0.
        QCOMPARE(tabs.SelectTab(1), 0);
        // The old group is hidden before the new one is shown, so the two are not visible
        // together.
        QCOMPARE(log.events, QStringList({"hide a", "show b", "show c"}));
        QVERIFY(!tabs.ShowTabWindows(5, true));
        // The windows are children of the host and not of the tab control, so Qt would not pass
        // this state on to them; the control has to do it, also for hidden windows.
        tabs.setEnabled(false);  // every tab's windows, not only the current one's
        QVERIFY(!a->isEnabled() && !b->isEnabled() && !c->isEnabled());
        tabs.setEnabled(true);
        QVERIFY(a->isEnabled());
        log.events.clear();
        // Changes the tab without SelectTab, so the windows have to follow the tab bar's own
        // change of index.
        tabs.setCurrentIndex(0);  // as a click does
        QCOMPARE(log.events, QStringList({"hide b", "hide c", "show a"}));
    }

    void libraryBarFolderTab()
    {
        Frame frame;
        frame.window.show();
        QVERIFY(frame.library->libraryTree()->isVisible());
        QVERIFY(!frame.library->folderTree()->isEnabled());
        frame.library->AddFolderTab(QStringLiteral("Folders"));
        QVERIFY(!frame.library->folderTree()->isVisible());  // until its tab is chosen
        // The library tree has tab 0 and the added folder tab is 1.
        frame.library->tabControl()->SelectTab(1);
        QVERIFY(frame.library->folderTree()->isVisible());
        QVERIFY(!frame.library->libraryTree()->isVisible());
        // The function turns each text id into its digits, so the check below shows which id the
        // folder tab asks for.
        frame.library->RefreshTabTexts([](int id) { return QString::number(id); });
        QCOMPARE(frame.library->tabControl()->tabText(1), QStringLiteral("595"));
        // Removed while it is the current tab, so the bar has to go back to the library tree by
        // itself.
        frame.library->RemoveFolderTab();
        QVERIFY(frame.library->libraryTree()->isVisible());
        QVERIFY(!frame.library->hasFolderTab());
    }

    void bottomBarCloseRules()
    {
        Frame frame;
        frame.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        CTabBar* bar = frame.bottom;
        bar->ShowItem(0, 0);  // property pages
        bar->ShowItem(1, 0);  // search results, now current
        QCOMPARE(bar->windowTitle(), QStringLiteral("title 1"));
        auto* close = bar->findChild<QWidget*>(QStringLiteral("CloseButton"));
        QVERIFY(close);
        // The click closes the current pane, type 1. The pane of type 0 is left, so the bar stays.
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(bar->isVisible());  // a pane remains
        QVERIFY(bar->closedPaneFlag());
        // Goes past the bar and straight to its strip, so the bar's own note of the property page
        // is not cleared.
        bar->panes()->RemovePageOfType(0);  // the property pane disappears otherwise
        QVERIFY(bar->HasPropertyPage());    // still, until RemovePropertyPage
        bar->RemovePropertyPage();
        QVERIFY(!bar->HasPropertyPage());

        // Now a single pane is left in the bar, and closing it has to hide the bar as well.
        bar->ShowItem(0, 0);
        QVERIFY(bar->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(bar->isHidden());  // the last pane closed the bar
        // A hidden bar comes back when an item is shown in it.
        bar->ShowItem(0, 0);
        QVERIFY(bar->isVisible());
        // Taking away the property page follows the same rule as the close button: with no pane
        // left, the bar hides.
        bar->RemovePropertyPage();
        QVERIFY(bar->isHidden());
    }

    void screenshotWithBothBars()
    {
        Frame frame;
        // The cast holds because Frame made this tree as a QTreeWidget.
        auto* tree = static_cast<QTreeWidget*>(frame.library->libraryTree());
        tree->setHeaderHidden(true);
        auto* root = new QTreeWidgetItem(tree, {QStringLiteral("My library")});
        new QTreeWidgetItem(root, {QStringLiteral("Music")});
        new QTreeWidgetItem(root, {QStringLiteral("Backups")});
        root->setExpanded(true);
        // Called while the library tab is the only one, so "Library" does not replace the text of
        // the folder tab added next.
        frame.library->RefreshTabTexts([](int) { return QStringLiteral("Library"); });
        frame.library->AddFolderTab(QStringLiteral("Folders"));
        CMoreTabs* strip = frame.bottom->panes();
        strip->LoadTabIcons(QStringLiteral(ORBICA_BINARY_DIR "/bin/uiassets/TABICONS.PNG"));
        // The source is shared by the class, so it is cleared at the end of the test and does not
        // reach the tests that follow.
        CMultiTab::SetCaptionTextSource([](unsigned id) { return id == 900 ? QStringLiteral("Properties") : QStringLiteral("Search"); });
        frame.bottom->ShowItem(0, 0);
        frame.bottom->ShowItem(1, 0);
        frame.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
        // The height is set once the window is exposed, and the wait below lets the layout settle
        // before the picture is taken.
        frame.bottom->SetDockedSize(800, CTabBar::DOCKED_HEIGHT);
        QTRY_VERIFY(frame.bottom->height() > 60);
        QVERIFY(frame.library->isVisible() && frame.bottom->isVisible());
        QDir().mkpath(QStringLiteral(ORBICA_BINARY_DIR "/screenshots"));
        const QImage shot = frame.window.grab().toImage();
        QVERIFY(shot.save(QStringLiteral(ORBICA_BINARY_DIR "/screenshots/controls-bars.png")));
        CMultiTab::SetCaptionTextSource({});
    }

    // The bar's strip shows the program's tab icons, not a blank where each goes.
    void theBottomBarLoadsTheProgramsTabIcons()
    {
        // The bar loads its icons in its constructor from this global folder, so the folder is
        // changed before the bar is made. It is put back before the check, because a failing
        // QVERIFY leaves the function at once.
        const std::string saved = orbica::shell::theResourceFolder;
        orbica::shell::theResourceFolder = ORBICA_BINARY_DIR "/bin";
        CTabBar bar;
        orbica::shell::theResourceFolder = saved;
        QVERIFY(bar.panes()->hasTabIcons());
    }

    void captionClickFocusesTheStrip()
    {
        Frame frame;
        frame.window.show();
        // Keyboard focus goes to widgets of the active window, so the test waits for that before
        // it looks at focus.
        frame.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame.window));
        frame.bottom->ShowItem(0, 0);
        // The focus starts outside the bar, so the click has something to change.
        frame.library->libraryTree()->setFocus();
        QVERIFY(!frame.bottom->isActive());
        QTest::mouseClick(frame.bottom->caption(), Qt::LeftButton, {}, QPoint(10, 5));
        // Focus may move only after further events, so this and the last check wait for it.
        QTRY_VERIFY(frame.bottom->panes()->hasFocus());
        QVERIFY(frame.bottom->isActive());
        // The bar counts as active only while the focus is inside it, so moving the focus to the
        // tree has to end that.
        frame.library->libraryTree()->setFocus();
        QTRY_VERIFY(!frame.bottom->isActive());
    }
};

QTEST_MAIN(DockBarsTest)
#include "DockBarsTest.moc"
