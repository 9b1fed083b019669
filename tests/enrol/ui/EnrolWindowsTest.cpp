// The progress window and the CDDB match picker, driven offscreen.
#include "enrol/ui/CCddbMatchPicker.h"
#include "enrol/ui/CProgressWindow.h"
#include "enrol/ui/EnrolMessages.h"
#include "ui/PrivateMessages.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace orbica::enrol;
using namespace orbica::enrol::ui;

namespace {

// An owner that counts the stop requests it is sent.
class StopCounter : public QWidget {
public:
    int stops = 0;
    bool progressOpenAtStop = false;
    // Set after construction, since the window needs its owner first. While it is null a stop
    // request is still counted, but progressOpenAtStop stays false.
    CProgressWindow* window = nullptr;

protected:
    // The cast is reached only when IsPrivate has confirmed the event's type, because && stops at
    // the first false. A stop request is consumed here; every other event keeps QWidget's
    // handling.
    bool event(QEvent* event) override
    {
        if (orbica::shell::PrivateMessageEvent::IsPrivate(event) &&
            static_cast<orbica::shell::PrivateMessageEvent*>(event)->message() == WM_STOP_SCAN) {
            ++stops;
            // Sampled while the request is being delivered, so it records whether the window was
            // still open at that moment, which a check after the click could not tell.
            progressOpenAtStop = window && window->isOpen();
            return true;
        }
        return QWidget::event(event);
    }
};

// Controls carry their decimal id as object name. An id without a QLabel makes findChild return
// null and the call crash, so pass only ids of labels.
QString LabelText(QWidget* window, int id) { return window->findChild<QLabel*>(QString::number(id))->text(); }

} // namespace

class EnrolWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void percentIsClampedAndShown_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("text");
        QTest::newRow("above") << 130 << 100 << "100 %";
        QTest::newRow("below") << -5 << 0 << "0 %";
        QTest::newRow("inside") << 42 << 42 << "42 %";
    }
    void percentIsClampedAndShown()
    {
        QFETCH(int, percent);
        QWidget owner;
        CProgressWindow window(&owner, QStringLiteral("Scanning..."), QStringLiteral("start"));
        window.SetPercent(percent);
        // QTEST compares with the named column of the current row: for "above", 130 goes in and
        // both the bar and the text must show 100.
        QTEST(window.findChild<QProgressBar*>(QString::number(CProgressWindow::IDC_BAR))->value(), "bar");
        QTEST(LabelText(&window, CProgressWindow::IDC_PERCENT), "text");
        QCOMPARE(LabelText(&window, CProgressWindow::IDC_STATUS), QStringLiteral("start"));
    }

    void totalsAreGroupedInThrees()
    {
        QWidget owner;
        CProgressWindow window(&owner);
        // 1234567 needs two separators, while 999 is the largest number that needs none.
        window.SetTotals(1234567, 999);
        QCOMPARE(LabelText(&window, CProgressWindow::IDC_FILES), QStringLiteral("1,234,567"));
        QCOMPARE(LabelText(&window, CProgressWindow::IDC_FOLDERS), QStringLiteral("999"));
        window.SetTotals(5000000000LL, 0); // beyond 32 bits
        QCOMPARE(LabelText(&window, CProgressWindow::IDC_FILES), QStringLiteral("5,000,000,000"));
    }

    void cancelTellsTheOwnerOnceThenClosesAndGivesBackTheMainWindow()
    {
        QWidget mainWindow;
        mainWindow.show();
        // The main window is a static of the class, so it has to be set before a window is built,
        // and set back to null before this local widget dies.
        CProgressWindow::SetMainWindow(&mainWindow);
        StopCounter owner;
        // Created on the heap because the test uses it after it has closed and then picks the
        // moment of its deletion.
        auto* window = new CProgressWindow(&owner, QStringLiteral("t"));
        owner.window = window;
        QVERIFY(!mainWindow.isEnabled());
        // click() runs the handlers before it returns, so the count and the window states can be
        // checked at once without an event loop.
        window->findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
        QCOMPARE(owner.stops, 1);
        QVERIFY(owner.progressOpenAtStop); // the owner is told before the window goes
        QVERIFY(!window->isOpen());
        QVERIFY(mainWindow.isEnabled());
        QTest::keyClick(window, Qt::Key_Escape); // closed: no second request
        window->SetPercent(50);                 // and the setters do nothing
        QCOMPARE(owner.stops, 1);
        delete window;
        QVERIFY(mainWindow.isEnabled());

        // Closed by its owner: no stop request, the main window is given back.
        auto* second = new CProgressWindow(&owner, QStringLiteral("t"));
        QVERIFY(!mainWindow.isEnabled());
        delete second;
        QVERIFY(mainWindow.isEnabled());
        QCOMPARE(owner.stops, 1);
        CProgressWindow::SetMainWindow(nullptr);
    }

    void mainWindowAboveTheOwnerIsNotDisabled()
    {
        // Disabling it would disable the owner and the progress window too.
        QWidget mainWindow;
        CProgressWindow::SetMainWindow(&mainWindow);
        StopCounter owner;
        // Qt::Dialog keeps the owner a window of its own although it is now a child of mainWindow.
        // Being declared later, it is destroyed first and leaves the parent's child list, so it is
        // not deleted twice.
        owner.setParent(&mainWindow, Qt::Dialog);
        {
            CProgressWindow window(&owner);
            QVERIFY(mainWindow.isEnabled());
            QVERIFY(window.isEnabled());
        }
        CProgressWindow::SetMainWindow(nullptr);
    }

    void pickerAnswersWithoutShowingForOneOrNoMatch()
    {
        std::vector<CddbMatch> one = {{"rock", "0a0b0c0d", "Artist", "/Title"}};
        // The answer is an index into the vector. If the picker were shown here, its modal loop
        // would wait for a user who never comes.
        QCOMPARE(CCddbMatchPicker::PickMatch(&one), 0);
        QCOMPARE(one[0].title, std::string("/Title")); // not shown, not changed
        std::vector<CddbMatch> none;
        QCOMPARE(CCddbMatchPicker::PickMatch(&none), CCddbMatchPicker::NO_CHOICE);
    }

    void pickerListsMatchesAndReturnsTheChosenRow()
    {
        // The titles cover two leading slashes, one slash before a blank, and none. The picker
        // works on this vector through the pointer, so the vector has to outlive it.
        std::vector<CddbMatch> matches = {{"rock", "01", "First", "//Album"},
                                          {"jazz", "02", "Second", "/ Blank first"},
                                          {"misc", "03", "Third", "Plain"}};
        CCddbMatchPicker picker(&matches);
        QTableWidget* list = picker.findChild<QTableWidget*>(QString::number(CCddbMatchPicker::IDC_LIST));
        QVERIFY(list);
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->horizontalHeaderItem(0)->text(), QStringLiteral("Artist Name"));
        QCOMPARE(list->columnWidth(0), 120);
        QCOMPARE(list->item(1, 0)->text(), QStringLiteral("Second"));
        QCOMPARE(list->item(1, 1)->text(), QStringLiteral(" Blank first")); // only the slash goes
        QCOMPARE(list->item(0, 1)->text(), QStringLiteral("Album"));
        QCOMPARE(list->item(2, 2)->text(), QStringLiteral("misc"));
        QCOMPARE(matches[0].title, std::string("Album")); // changed in place
        // The first row is selected from the start, before anything is clicked.
        QCOMPARE(list->selectedRanges().first().topRow(), 0);

        // DoModal blocks, so the answer is queued beforehand and runs once its event loop turns.
        // Naming the picker as context drops the call if the picker is gone.
        QTimer::singleShot(0, &picker, [&]() {
            list->selectRow(2);
            picker.accept();
        });
        QCOMPARE(picker.DoModal(), 2);

        // The same picker runs again; the 2 it returned last time must not come back after a
        // reject.
        QTimer::singleShot(0, &picker, [&]() { picker.reject(); });
        QCOMPARE(picker.DoModal(), CCddbMatchPicker::NO_CHOICE);

        QTimer::singleShot(0, &picker, [&]() {
            list->clearSelection();
            picker.accept();
        });
        QCOMPARE(picker.DoModal(), CCddbMatchPicker::NO_CHOICE); // OK without a row
    }
};

QTEST_MAIN(EnrolWindowsTest)
#include "EnrolWindowsTest.moc"
