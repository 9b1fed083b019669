// The tab containers: pages made by type, their order, their removal, the
// strip's layout, and the node shown by the right view's container.
#include "ui/controls/CInfoDetailsTab.h"
#include "ui/controls/CMoreTabs.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/CPageKeyFilter.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "tests/ui/controls/FakePane.h"

#include <QtTest>

using namespace orbica::shell;
using orbica::testing::FakePane;
namespace panes = orbica::panes;

// Checks two tab containers, CMoreTabs and CInfoDetailsTab, with FakePane objects as their pages,
// and reads back page types, current index, rectangles and delivered values. init installs static
// factories and hooks that capture this, so panes log into m_log and the entry lookup answers from
// m_entry. A test of an entry fills m_entry and the global theCurrentPosition first and calls
// ShowSelection afterwards, because the container reads them during that call. Containers are
// locals or children of local windows, so they are gone when cleanup counts the live panes.
class TabContainerTest : public QObject {
    Q_OBJECT

private:
    // Shared by the panes and the clearArchiveListing hook. Tests look for texts such as "6
    // deleted" in it, so it must outlive the pages that write to it.
    QStringList m_log;
    // The describeEntry hook copies this at the moment it is called, so a test may change it after
    // init has installed the hook.
    CInfoDetailsTab::EntryInfo m_entry;

    // The cast is unchecked. It holds because both factories set in init create nothing but
    // FakePane objects.
    static FakePane* Fake(panes::UIBaseView* page) { return static_cast<FakePane*>(page); }

    // Gives the page types in strip order as text, for example {"3", "6", "4"}, so one comparison
    // covers number, kind and order of the pages.
    static QStringList Types(const CMultiTab& tabs)
    {
        QStringList types;
        for (int i = 0; i < tabs.GetPageCount(); ++i)
            types << QString::number(tabs.page(i)->GetPaneType());
        return types;
    }

private slots:
    // Qt Test runs this before each test function and each data row. The factories and hooks are
    // static, so a test that replaces them, as driveAndCoverPicture does, is undone here for the
    // next one.
    void init()
    {
        m_log.clear();
        m_entry = {};
        CMoreTabs::SetPaneFactory([this](int type, QWidget* owner) { return new FakePane(type, owner, &m_log); });
        // The pane for audio tracks gets icon 2 and the others -1, meaning no icon;
        // iconWidensTheTab rests on this difference.
        CInfoDetailsTab::SetPaneFactory([this](int type, QWidget* owner, bool) {
            return new FakePane(type, owner, &m_log, type == panes::PANE_AUDIO_TRACKS ? 2 : -1);
        });
        CInfoDetailsTab::PaneHooks hooks;
        hooks.describeEntry = [this](const CTreePosition&) { return m_entry; };
        hooks.clearArchiveListing = [this](panes::UIBaseView*) { m_log << QStringLiteral("archive cleared"); };
        CInfoDetailsTab::SetPaneHooks(hooks);
        // The remembered selection belongs to the class, not to one container. Left in place, it
        // could make an unforced ShowSelection of the same node do nothing in the next test.
        CInfoDetailsTab::ForgetLastSelection();
        theCurrentPosition.Reset();
    }
    // Runs after the test function has returned and its locals are destroyed. It also catches a
    // page that was taken out of the strip but not deleted, such as a hidden player.
    void cleanup() { QCOMPARE(FakePane::liveCount(), 0); }

    void bottomBarPagesByTypeAndPackedValue()
    {
        CMoreTabs tabs;
        tabs.resize(300, 200);
        // The refused type must leave no page behind: the list of types checked further down holds
        // just "1".
        QCOMPARE(tabs.ActivatePageOfType(5), -1);  // only property pages and search results
        // type 1 in the low byte, 7 in the second byte, 0x30000 kept.
        tabs.ShowSelection(0x30000 | (7 << 8) | 1, 42);
        QCOMPARE(Types(tabs), QStringList({"1"}));
        QCOMPARE(tabs.currentIndex(), 0);
        // 0x30701 arrives as 0x30007: the type byte 1 is dropped, the 7 moves down eight bits and
        // 0x30000 keeps its place.
        QCOMPARE(Fake(tabs.page(0))->lastValue, 0x30007);
        QCOMPARE(Fake(tabs.page(0))->lastLParam, qintptr(42));
        QCOMPARE(Fake(tabs.page(0))->rect, QRect(0, 0, 300, 200)); // one page: no strip

        // The low byte of 0x100 is type 0 and the second byte is value 1, which the older page of
        // type 1 receives as well.
        tabs.ShowSelection(0x100, 0);  // property pages
        QCOMPARE(Types(tabs), QStringList({"1", "0"}));
        QCOMPARE(tabs.currentIndex(), 1);  // a new page becomes current
        // With a second page the strip appears at the bottom, and the page that is not current is
        // shortened too.
        QCOMPARE(Fake(tabs.page(0))->rect, QRect(0, 0, 300, 200 - tabs.stripHeight()));
        QCOMPARE(Fake(tabs.page(0))->lastValue, 1); // every page gets the content
        // 0x300 has low byte 0, so the page at index 1 is found and reused instead of a third one
        // being added.
        QCOMPARE(tabs.ActivatePageOfType(0x300), 1); // types compare on the low byte
        QVERIFY(Fake(tabs.page(1))->shown && !Fake(tabs.page(0))->shown);
        QCOMPARE(tabs.GetPageCaption(1), QStringLiteral("caption 1"));
        // Index 4 lies past the two pages; the answer is an empty string.
        QCOMPARE(tabs.GetPageCaption(4), QString());
    }

    // A key press in the window goes to the pages first, wherever the focus
    // is; one no page takes reaches the focus widget, and other windows'
    // keys are not offered.
    void keyPressesAreOfferedToThePagesFirst()
    {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        auto* tabs = new CMoreTabs(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(tabs);
        tabs->ShowSelection(0x100, 0);
        auto* page = Fake(tabs->page(0));
        // Key and modifiers are packed in one number, so this stands for Ctrl+Z and not for a bare
        // Z.
        page->handledKey = QKeyCombination(Qt::ControlModifier, Qt::Key_Z).toCombined();
        new CPageKeyFilter(&window, tabs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        edit->setFocus();
        // Activation and focus arrive through the event loop, so the check is retried. The focus
        // has to be in the edit to show that the page gets the key without having it.
        QTRY_VERIFY(edit->hasFocus());
        // setText clears the undo history of the edit. The x typed next is then the single step
        // that Ctrl+Z could undo, which would turn "keptx" back into "kept".
        edit->setText(QStringLiteral("kept"));
        QTest::keyClick(edit, Qt::Key_X); // no page takes it
        QCOMPARE(edit->text(), QStringLiteral("keptx"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier); // the page takes it: no undo in the edit
        QCOMPARE(edit->text(), QStringLiteral("keptx"));

        QWidget other;
        auto* otherEdit = new QLineEdit(&other);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        otherEdit->setFocus();
        QTRY_VERIFY(otherEdit->hasFocus());
        QTest::keyClick(otherEdit, Qt::Key_A);
        QTest::keyClick(otherEdit, Qt::Key_Z, Qt::ControlModifier); // undone there: never offered
        // Undo removes the typed "a". If the page in the first window had been offered Ctrl+Z, the
        // letter would still be here.
        QCOMPARE(otherEdit->text(), QString());
    }

    void removalRules()
    {
        CMoreTabs tabs;
        tabs.resize(300, 200);
        tabs.ActivatePageOfType(0);
        tabs.ActivatePageOfType(1);
        // ActivatePageOfType adds the pages without making one current, unlike ShowSelection.
        QCOMPARE(tabs.currentIndex(), -1);
        // No page current: the last page goes.
        QVERIFY(tabs.RemoveCurrentPage());
        QCOMPARE(Types(tabs), QStringList({"0"}));
        // The remaining page becomes current although none was before.
        QCOMPARE(tabs.currentIndex(), 0);

        tabs.ActivatePageOfType(1);
        tabs.setCurrentIndex(1);
        // Removing the first of two pages: the other fills the container.
        QVERIFY(tabs.RemovePageOfType(0));
        QCOMPARE(Types(tabs), QStringList({"1"}));
        // The current page was at index 1. It moves down to 0 with the removal, and the index
        // follows it.
        QCOMPARE(tabs.currentIndex(), 0);
        QCOMPARE(Fake(tabs.page(0))->rect, QRect(0, 0, 300, 200));
        QVERIFY(!tabs.RemovePageOfType(0));
        QVERIFY(tabs.RemoveCurrentPage());
        // With no page left the call answers false and the index stays at -1.
        QVERIFY(!tabs.RemoveCurrentPage());
        QCOMPARE(tabs.currentIndex(), -1);
    }

    void relayedMessagesAreOred()
    {
        CMoreTabs tabs;
        tabs.ActivatePageOfType(0);
        tabs.ActivatePageOfType(1);
        Fake(tabs.page(0))->messageResult = 1;
        Fake(tabs.page(1))->messageResult = 4;
        // 1 | 4 = 5: the two answers use different bits, so neither can hide the other.
        QCOMPARE(SendControlMessage(&tabs, WM_COMMIT_PAGES), qintptr(5));
        QCOMPARE(SendControlMessage(&tabs, WM_JOB_MESSAGE), qintptr(0)); // relayed, answered 0
        // The panes still answer 1 and 4, yet the caller gets 0, so the log is what shows that
        // both received the message.
        QCOMPARE(m_log.filter(QStringLiteral("message 145")).size(), 2);
        Fake(tabs.page(1))->handledKey = Qt::Key_F5;
        // One page that takes the key is enough for true, even when it is not the first.
        QVERIFY(tabs.PreTranslatePages(nullptr, Qt::Key_F5));
        QVERIFY(!tabs.PreTranslatePages(nullptr, Qt::Key_F6));
    }

    void clickOnTabSelectsItAndTellsTheParent()
    {
        QWidget parent;
        // Declared after its parent, so it is destroyed first and leaves the parent's child list;
        // in the other order the parent would delete an object on the stack.
        CMoreTabs tabs(&parent);
        tabs.resize(300, 200);
        tabs.ActivatePageOfType(0);
        tabs.ActivatePageOfType(1);
        tabs.setCurrentIndex(0);
        // The container is not shown in this test, so the layout is asked for directly before the
        // positions are read.
        tabs.LayoutTabs();
        const QList<int> positions = tabs.tabPositions();
        QCOMPARE(positions.size(), 2);
        QCOMPARE(positions[0], 6);
        QSignalSpy clicked(&tabs, &CMultiTab::tabClicked);
        // The strip lies along the bottom edge of the 200 pixel high container; this is its
        // middle.
        const int y = 200 - tabs.stripHeight() / 2;
        QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(positions[1] + 2, y));
        QCOMPARE(tabs.currentIndex(), 1);
        QCOMPARE(tabs.currentPageType(), 1);
        QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(5, 10)); // above the strip: no change
        QCOMPARE(tabs.currentIndex(), 1);
        // One of the two signals comes from the click that hit no tab, so a receiver cannot take
        // the signal as proof of a page change.
        QCOMPARE(clicked.size(), 2); // told after every click
    }

    void iconWidensTheTab()
    {
        CInfoDetailsTab tabs;
        tabs.ActivatePageOfType(panes::PANE_AUDIO_TRACKS);  // has icon 2
        tabs.ActivatePageOfType(panes::PANE_FOLDERS_FILES); // no icon
        tabs.LayoutTabs();
        const QList<int> x = tabs.tabPositions();
        QFontMetrics metrics(tabs.font());
        const int audio = x[1] - x[0];
        // The last tab has no successor to measure against, so its width is taken from the end of
        // the strip.
        const int files = tabs.endOfTabs() - x[1];
        // Caption widths are subtracted first because "904" and "903" need not be equally wide.
        // What remains is padding, plus ICON_ADVANCE for the tab with the icon.
        QCOMPARE(audio - metrics.horizontalAdvance(QStringLiteral("904")),
                 files - metrics.horizontalAdvance(QStringLiteral("903")) + CMultiTab::ICON_ADVANCE);
    }

    void entryPagesFollowTheMediaType_data()
    {
        // In these rows the media type acts as two bits: 1 gives page 4, 2 gives page 3, and 3
        // gives both with page 3 in front. With 0 page 3 is still made.
        QTest::addColumn<int>("mediaType");
        QTest::addColumn<QStringList>("types");
        QTest::newRow("audio CD") << 1 << QStringList({"4"});
        QTest::newRow("CD-Extra") << 3 << QStringList({"3", "4"});
        QTest::newRow("data disc") << 2 << QStringList({"3"});
        QTest::newRow("missing element") << 0 << QStringList({"3"});
    }
    void entryPagesFollowTheMediaType()
    {
        QFETCH(int, mediaType);
        QFETCH(QStringList, types);
        CInfoDetailsTab tabs;
        m_entry.mediaType = mediaType;
        m_entry.contentDocument = 77;
        theCurrentPosition.kind = CTreePosition::KIND_ENTRY;
        theCurrentPosition.entryNumber = 3;
        // Not forced, so it takes effect because init has forgotten the last selection.
        tabs.ShowSelection(1, false);
        QCOMPARE(Types(tabs), types);
        QCOMPARE(tabs.currentIndex(), 0);
        for (int i = 0; i < tabs.GetPageCount(); ++i) {
            QCOMPARE(Fake(tabs.page(i))->lastLParam, qintptr(77));
            QCOMPARE(Fake(tabs.page(i))->sourceMode, int(panes::SOURCE_CATALOGUE));
        }
    }

    void sameNodeTwiceUnlessForcedAndCategoryClearsArchive()
    {
        CInfoDetailsTab tabs;
        m_entry.mediaType = 2;
        theCurrentPosition.kind = CTreePosition::KIND_ENTRY;
        theCurrentPosition.entryNumber = 1;
        tabs.ShowSelection(1, false);
        SendControlMessage(&tabs, WM_SHOW_ARCHIVE_PAGE, 0, 9);  // the files pane shows a listing
        QCOMPARE(Types(tabs), QStringList({"3", "8"}));
        // Emptied so that whatever the log holds next comes from the repeated call.
        m_log.clear();
        tabs.ShowSelection(1, false);
        QVERIFY(m_log.isEmpty()); // nothing happens the second time
        tabs.ShowSelection(1, true);
        QVERIFY(!m_log.contains(QStringLiteral("archive cleared"))); // an entry keeps the listing
        // The forced call rebuilds the pages, so page 8 leaves the strip although the clearing
        // hook was not called.
        QCOMPARE(Types(tabs), QStringList({"3"}));

        // Reset drops the entry number of the previous node before the kind is changed.
        theCurrentPosition.Reset();
        theCurrentPosition.kind = CTreePosition::KIND_CATEGORY;
        tabs.ShowSelection(0, false);
        QVERIFY(m_log.contains(QStringLiteral("archive cleared")));
        QCOMPARE(Types(tabs), QStringList({"2"}));
        QCOMPARE(Fake(tabs.page(0))->lastLParam, qintptr(0));
    }

    void playerGoesAfterFilesAndIsKeptWhenHidden()
    {
        CInfoDetailsTab tabs;
        m_entry.mediaType = 3;
        theCurrentPosition.kind = CTreePosition::KIND_ENTRY;
        tabs.ShowSelection(1, true);
        QCOMPARE(Types(tabs), QStringList({"3", "4"}));
        QCOMPARE(SendControlMessage(&tabs, WM_SHOW_PLAYER_PAGE, 1, 0), qintptr(1));
        QCOMPARE(Types(tabs), QStringList({"3", "6", "4"}));
        // Kept just to compare addresses later, which shows whether hiding deleted the page.
        panes::UIBaseView* player = tabs.typedPage(panes::PANE_MEDIA_PLAYER);
        QCOMPARE(SendControlMessage(&tabs, WM_SHOW_PLAYER_PAGE, 0, 0), qintptr(1));
        QCOMPARE(Types(tabs), QStringList({"3", "4"}));
        QVERIFY(!m_log.contains(QStringLiteral("6 deleted")));
        QCOMPARE(SendControlMessage(&tabs, WM_SHOW_PLAYER_PAGE, 1, 1), qintptr(1));
        QCOMPARE(tabs.typedPage(panes::PANE_MEDIA_PLAYER), player); // the same object again
        // The last argument is 1 this time, and the player at index 1 is the current page
        // afterwards.
        QCOMPARE(tabs.currentIndex(), 1);
        QCOMPARE(SendControlMessage(&tabs, WM_SHOW_THUMBNAIL_PAGE, 0, 0), qintptr(0)); // nothing to hide
    }

    void driveAndCoverPicture()
    {
        CInfoDetailsTab::PaneHooks hooks;
        hooks.driveDiscKind = [](int drive) { return drive == 0 ? 3 : -1; };
        hooks.storeCoverPicture = [](const CTreePosition&, const QString&, std::string* stream, QString*) {
            *stream = "img-1-2";
            return true;
        };
        hooks.audioPageDrive = [](panes::UIBaseView*) { return 0; };
        // This replaces the whole set, so the hooks from init are not in force during this test.
        CInfoDetailsTab::SetPaneHooks(hooks);
        CInfoDetailsTab tabs;
        QCOMPARE(tabs.GetAudioPageDrive(), -1);  // no audio page yet
        tabs.ShowDrive(0, nullptr);
        QCOMPARE(tabs.GetAudioPageDrive(), 0);
        QCOMPARE(tabs.GetAudioTrackRows(), nullptr);
        QVERIFY(tabs.dialogMode());
        QCOMPARE(Types(tabs), QStringList({"3", "4"}));
        QCOMPARE(Fake(tabs.page(0))->sourceMode, int(panes::SOURCE_DRIVE));
        // The two pages made for drive 0 must go as well.
        tabs.ShowDrive(1, nullptr);  // no disc: no page
        QCOMPARE(tabs.GetPageCount(), 0);

        QString error;
        theCurrentPosition.entryNumber = 0;  // a category
        // The file name is a good one, so the refusal comes from entry number 0.
        QVERIFY(!tabs.SetCoverPicture(QStringLiteral("/pictures/front.jpg"), QStringLiteral("front"), &error));
        QCOMPARE(error, QStringLiteral("Invalid CD parameter!"));
        theCurrentPosition.entryNumber = 2;
        QVERIFY(!tabs.SetCoverPicture(QString(), QStringLiteral("front"), &error));
        QCOMPARE(error, QStringLiteral("Invalid file name!"));
        QVERIFY(tabs.SetCoverPicture(QStringLiteral("/pictures/front.jpg"), QStringLiteral("front"), &error));
        // The text of the refusal before must be cleared by a call that succeeds.
        QVERIFY(error.isEmpty());
        QVERIFY(tabs.HasCoverPage());
        QCOMPARE(tabs.page(tabs.currentIndex())->GetPaneType(), int(panes::PANE_COVER_PICTURE));
    }

    void tabKeyCyclesPages()
    {
        CInfoDetailsTab tabs;
        QTest::keyClick(&tabs, Qt::Key_Tab);  // no pages: nothing happens
        QCOMPARE(tabs.currentIndex(), -1);
        m_entry.mediaType = 3;
        tabs.ShowSelection(1, true);
        QCOMPARE(tabs.currentIndex(), 0);
        QTest::keyClick(&tabs, Qt::Key_Tab);
        QCOMPARE(tabs.currentIndex(), 1);
        QTest::keyClick(&tabs, Qt::Key_Tab);
        // Two pages, so the step from index 1 wraps round to 0.
        QCOMPARE(tabs.currentIndex(), 0);
        // Also from inside a page, where the focus usually is.
        QWidget* inside = tabs.findChild<QWidget*>(QStringLiteral("pane%1").arg(tabs.page(0)->GetPaneType()));
        QVERIFY(inside);
        QTest::keyClick(inside, Qt::Key_Tab);
        QCOMPARE(tabs.currentIndex(), 1);
        // Without pages the key is not taken: it moves the focus on.
        CInfoDetailsTab empty;
        // Sent by hand because the accepted flag has to be read afterwards. A new key event starts
        // out accepted, so the container must ignore it explicitly.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(&empty, &press);
        QVERIFY(!press.isAccepted());
    }

    void locationTextGoesToTheWindow()
    {
        struct Window : QWidget {
            QString location;
            bool event(QEvent* event) override
            {
                if (PrivateMessageEvent::IsPrivate(event)) {
                    auto* message = static_cast<PrivateMessageEvent*>(event);
                    // The payload is tested before it is read, since a message may come without a
                    // string.
                    if (message->message() == WM_SET_LOCATION_TEXT && message->payload<QString>())
                        location = *message->payload<QString>();
                    return true;
                }
                return QWidget::event(event);
            }
        } window;
        auto* tabs = new CInfoDetailsTab(&window);
        m_entry.mediaType = 3;
        tabs->ShowSelection(1, true);
        // Compared without running the event loop, so the message has to arrive while
        // ShowSelection is still at work.
        QCOMPARE(window.location, QStringLiteral("location"));
    }
};

QTEST_MAIN(TabContainerTest)
#include "TabContainerTest.moc"
