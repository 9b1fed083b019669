// The find dialog and the result pane offscreen: option bits through the
// settings, a search started from the dialog, and a double-click on a hit.
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/settings/CSettingsStore.h"
#include "reports/ui/CFindDialog.h"
#include "reports/ui/CSearchCommand.h"
#include "reports/ui/CSearchResultPage.h"
#include "reports/ui/UISearchListView.h"
#include "ui/PrivateMessages.h"
#include "tests/search/SearchFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace orbica;
using namespace orbica::search_ui;

namespace {

// A control is found by its object name, "ctl" followed by its id, so id 642 is looked up as
// "ctl642". T may also be a base class: ID_MINIMUM is fetched as a plain QWidget because only its
// enabled state matters. Callers use the pointer directly, so a control's id and its object name
// have to change together.
template <typename T>
T* Control(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QStringLiteral("ctl%1").arg(id));
}

// Stands in for the main window: records the pane's go-to messages.
class MessageRecorder : public QMainWindow {
public:
    std::vector<uint16_t> path;
    // Starts at -1 so that a test can tell "no go-to arrived" from a go-to to entry 0.
    int entry = -1;
    FolderItemPair listPair;
    FolderItemPair archivePair;
    int messages = 0;

protected:
    // Private messages end here and count as handled whatever their kind. Every other event goes
    // on to QMainWindow, which needs them to show itself and lay out its dock.
    bool event(QEvent* event) override
    {
        if (!shell::PrivateMessageEvent::IsPrivate(event))
            return QMainWindow::event(event);
        auto* message = static_cast<shell::PrivateMessageEvent*>(event);
        ++messages;
        // The payload's type is tested along with the message number, so a message without the
        // expected data leaves the recorded values untouched. The data is copied out for the test
        // to compare after delivery.
        if (message->message() == shell::WM_SELECT_TREE_POSITION && message->payload<std::vector<uint16_t>>()) {
            path = *message->payload<std::vector<uint16_t>>();
            entry = static_cast<int>(message->lParam());
        } else if (message->message() == shell::WM_PUSH_CONTENT_TO_PAGES && message->payload<shell::PushedContent>()) {
            listPair = message->payload<shell::PushedContent>()->files;
            archivePair = message->payload<shell::PushedContent>()->archive;
        }
        return true;
    }
};

} // namespace

// The tests share nothing but the temporary folder, and those that store something use a file name
// of their own in it, so none relies on what another has left behind.
class SearchUiTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this once before the tests and runs none of them if it fails, so the tests can
    // build paths in the folder without checking it again.
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    void optionBitsRoundTripThroughTheSettings()
    {
        const std::string file = m_folder.filePath("orbica.cfg").toStdString();
        {
            // The block ends the first dialog and its store before the same file is opened again,
            // so the checks after the block see what the file kept.
            CSettingsStore settings(file, "tester");
            QVERIFY(settings.Open());
            SearchCriteria criteria;
            CFindDialog dialog(&criteria, &settings, QStringLiteral("Library -> A&B"), {3});
            // First use: archives and the five search-in boxes only.
            QVERIFY(Control<QCheckBox>(&dialog, CFindDialog::ID_ARCHIVES)->isChecked());
            for (int i = 0; i < 5; ++i)
                QVERIFY(Control<QCheckBox>(&dialog, CFindDialog::ID_FIRST_SEARCH_IN + i)->isChecked());
            QVERIFY(!Control<QCheckBox>(&dialog, CFindDialog::ID_CASE)->isChecked());
            QVERIFY(Control<QRadioButton>(&dialog, CFindDialog::ID_WHOLE_LIBRARY)->isChecked());
            QCOMPARE(Control<QLabel>(&dialog, CFindDialog::ID_SCOPE_TEXT)->text(), QStringLiteral("Library -> A&B"));

            // Turning the size filter off clears both limit boxes.
            Control<QCheckBox>(&dialog, CFindDialog::ID_SIZE_FILTER)->setChecked(true);
            // The limit box is first turned on and its input seen enabled. Without that, the
            // checks after the size filter goes off would also pass for boxes that were never on.
            Control<QCheckBox>(&dialog, CFindDialog::ID_MINIMUM_ON)->setChecked(true);
            QVERIFY(Control<QWidget>(&dialog, CFindDialog::ID_MINIMUM)->isEnabled());
            Control<QCheckBox>(&dialog, CFindDialog::ID_SIZE_FILTER)->setChecked(false);
            QVERIFY(!Control<QCheckBox>(&dialog, CFindDialog::ID_MINIMUM_ON)->isChecked());
            QVERIFY(!Control<QWidget>(&dialog, CFindDialog::ID_MINIMUM)->isEnabled());

            Control<QRadioButton>(&dialog, CFindDialog::ID_SELECTED_CATEGORY)->setChecked(true);
            Control<QCheckBox>(&dialog, CFindDialog::ID_CASE)->setChecked(true);
            // The five search-in boxes have consecutive ids. Offset 2 is the pictures box: it
            // takes SEARCH_IN_PICTURES out of the criteria and bit 0x0200, which is 0x0080 shifted
            // left by 2, out of the stored options.
            Control<QCheckBox>(&dialog, CFindDialog::ID_FIRST_SEARCH_IN + 2)->setChecked(false);
            Control<QComboBox>(&dialog, CFindDialog::ID_TEXT)->setEditText(QStringLiteral("  song "));
            QTest::mouseClick(Control<QPushButton>(&dialog, CFindDialog::ID_FIND), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // The typed "  song " loses its outer blanks and gains a leading star for the search.
            // The history keeps the trimmed word without the star, as the second dialog shows.
            QCOMPARE(criteria.text, std::string("*song"));
            QCOMPARE(criteria.scope, (std::vector<uint16_t>{3}));
            QVERIFY(criteria.caseSensitive);
            QCOMPARE(int(criteria.searchIn), int(SEARCH_IN_ALL & ~SEARCH_IN_PICTURES));
            settings.Close();
        }
        CSettingsStore settings(file, "tester");
        QVERIFY(settings.Open());
        // The bits are spelled out as numbers on purpose: a changed layout would misread settings
        // files already written, and this comparison would catch it. The five search-in bits
        // 0x0F80 without 0x0200 leave 0x0D80, so the whole value is 0x1DA8.
        QCOMPARE(settings.ReadInt(FIND_OPTIONS_SECTION, FIND_OPTIONS_KEY, 0), 0x1000 | 0x0020 | 0x0008 | (0x0F80 & ~0x0200));
        SearchCriteria criteria;
        // An empty path means there is no category to search in, so the stored choice is displayed
        // but its button is disabled.
        CFindDialog again(&criteria, &settings, QString(), {}); // the root is selected
        auto* selected = Control<QRadioButton>(&again, CFindDialog::ID_SELECTED_CATEGORY);
        QVERIFY(selected->isChecked());  // the stored scope still shows
        QVERIFY(!selected->isEnabled()); // but cannot be chosen
        QCOMPARE(Control<QComboBox>(&again, CFindDialog::ID_TEXT)->currentText(), QStringLiteral("song"));
    }

    void typedTextIsNotReplacedByHistoryOfOtherCase()
    {
        const std::string file = m_folder.filePath("history.cfg").toStdString();
        CSettingsStore settings(file, "tester");
        QVERIFY(settings.Open());
        // An editable QComboBox by default completes from its items without regard to case, which
        // could turn a typed "zebra" into this "Zebra".
        SaveFindHistory(settings, {"Zebra"});
        SearchCriteria criteria;
        CFindDialog dialog(&criteria, &settings, QString(), {});
        // The dialog has to be on screen here: QDialog passes Enter to its default button only
        // while that button is visible.
        dialog.show();
        auto* text = Control<QComboBox>(&dialog, CFindDialog::ID_TEXT);
        // A new dialog comes up with the last search text in the box, so it is emptied first and
        // the key clicks alone make up the text.
        text->setEditText(QString());
        QTest::keyClicks(text->lineEdit(), QStringLiteral("zebra"));
        // With case mattering, a swap to "Zebra" would search for a different text, not just look
        // different.
        Control<QCheckBox>(&dialog, CFindDialog::ID_CASE)->setChecked(true);
        QTest::keyClick(text->lineEdit(), Qt::Key_Return); // Enter presses Find
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(criteria.text, std::string("*zebra"));
    }

    // A worker's progress line reaches the result page as a typed job
    // message; another job message (an import's, numbers only) is not the
    // search's and changes nothing.
    void progressLinesComeOnlyFromTheSearchsJobMessages()
    {
        QWidget owner;
        CSearchResultPage page(&owner, nullptr);
        page.view()->SetMode(UISearchListView::MODE_PROGRESS);
        QCOMPARE(page.OnMessage(shell::PrivateMessageEvent(shell::WM_JOB_MESSAGE, 1, 0x1234)), qintptr(0));
        QCOMPARE(page.view()->list()->topLevelItemCount(), 0);

        using Progress = shell::PrivateMessageEvent;
        // The 1 after the text picks the line. It lands in the second row although the list was
        // empty before, so the page has to create the rows up to that one.
        QCOMPARE(page.OnMessage(Progress::Carrying(shell::WM_JOB_MESSAGE, SearchProgressText(QStringLiteral("Disc 7")), 1)),
                 qintptr(1));
        QTreeWidgetItem* line = page.view()->list()->topLevelItem(1);
        QVERIFY(line);
        QCOMPARE(line->text(0), QStringLiteral("Disc 7"));
        page.OnMessage(Progress::Carrying(shell::WM_JOB_MESSAGE, SearchProgressText(), 1)); // that worker ended
        // An empty progress text keeps the last name and adds an ending to it. Only the fixed
        // start is compared, since the rest is not settled here.
        QVERIFY(line->text(0).startsWith(QStringLiteral("Disc 7   ---  ")));
    }

    void searchFromTheDialogAndGoToAHit()
    {
        const std::string path = m_folder.filePath("fixture.cds").toStdString();
        QVERIFY(search_test::BuildFixtureLibrary(path));
        library::CLibraryFile library;
        bool readOnly = false, created = false;
        // OpenLibrary hands back an error, so the negation is the test for success, the reverse of
        // BuildFixtureLibrary above.
        QVERIFY(!library.OpenLibrary(path, &readOnly, &created));
        LibraryLock lock;

        MessageRecorder window;
        auto* bottomBar = new QDockWidget(&window);
        auto* tabs = new QTabWidget(bottomBar);
        bottomBar->setWidget(tabs);
        window.addDockWidget(Qt::BottomDockWidgetArea, bottomBar);
        // The command holds pointers to the library, the lock and the window. It is declared after
        // them, and locals are destroyed in reverse order, so they outlive it.
        CSearchCommand command(&window, SearchLibrary{&library, &lock}, nullptr, bottomBar, nullptr);
        // The runner takes the place of a modal dialog: it fills in the text and calls OnFind
        // itself, so nothing waits for a user. Its return value decides whether the search starts.
        command.SetDialogRunner([](SearchCriteria* criteria, const QString& text, const std::vector<uint16_t>& scope) {
            CFindDialog dialog(criteria, nullptr, text, scope);
            Control<QComboBox>(&dialog, CFindDialog::ID_TEXT)->setEditText(QStringLiteral("notes"));
            dialog.OnFind();
            return dialog.result() == QDialog::Accepted;
        });
        QSignalSpy finished(&command, &CSearchCommand::searchFinished);
        window.resize(800, 400);
        window.show();
        command.OnFind();
        // QSignalSpy::wait notices only signals emitted after it is called, so the search has to
        // report its end from the event loop and not from within OnFind.
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toInt(), 1);

        UISearchListView* pane = command.pane();
        QVERIFY(pane);
        QCOMPARE(tabs->indexOf(pane), 0);
        QCOMPARE(pane->displayMode(), int(UISearchListView::MODE_RESULTS));
        QTreeWidget* list = pane->list();
        QCOMPARE(list->topLevelItemCount(), 1);
        QTreeWidgetItem* row = list->topLevelItem(0);
        // For a hit inside an archive the first column holds the category path, the disc and, in
        // angle brackets, the archive; the third column holds the path within that archive.
        QCOMPARE(row->text(0), QStringLiteral("Music->Rock/Disc 1 <docs/archive.zip>"));
        QCOMPARE(row->text(2), QStringLiteral("inner/notes.txt"));
        QCOMPARE(row->foreground(0).color(), QColor(0x00, 0x66, 0xCC));
        QVERIFY(pane->titleText().contains(QStringLiteral("[\"*notes\"]")));

        // The row's rectangle is of use only once the list is laid out; clicks computed earlier
        // could miss the row.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(list->isVisible());
        QRect rect = list->visualItemRect(row);
        // An item view takes a double-click only on the item it saw pressed.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(window.path, (std::vector<uint16_t>{1, 1}));
        QCOMPARE(window.entry, 1);
        // Both places are split into folder and name with a leading slash: "docs/archive.zip" on
        // the disc becomes "/docs" and "archive.zip", and "inner/notes.txt" in the archive becomes
        // "/inner" and "notes.txt".
        QCOMPARE(window.listPair, (FolderItemPair{"/docs", "archive.zip"}));
        QCOMPARE(window.archivePair, (FolderItemPair{"/inner", "notes.txt"}));
        // The go-to selects another node, whose property request reaches
        // every page of the bottom bar: the results stay in view.
        pane->ShowContent(0, QString());
        QVERIFY(list->isVisible());
        QCOMPARE(list->topLevelItemCount(), 1);

        // While the next search runs, the pane shows its progress lines and
        // none of the last search's hits: a double-click there goes nowhere.
        window.path.clear();
        window.entry = -1;
        pane->ShowContent(UISearchListView::MODE_PROGRESS, QStringLiteral("Searching"));
        QVERIFY(pane->hits().empty());
        QCOMPARE(pane->displayMode(), int(UISearchListView::MODE_PROGRESS));
        // Index 0 was a valid hit a moment ago. With the hits emptied it is out of range, and the
        // call has to return without sending a message.
        pane->GoToHit(0);
        QVERIFY(window.path.empty());
        QCOMPARE(window.entry, -1);

        // A search without hits shows the status line instead of the list.
        command.SetDialogRunner([](SearchCriteria* criteria, const QString&, const std::vector<uint16_t>&) {
            // No dialog is involved here, so the text is given in its finished form, with the
            // leading star that the dialog would add.
            criteria->text = "*no such name";
            return true;
        });
        command.OnFind();
        QVERIFY(finished.wait(10000));
        QVERIFY(pane->statusLine()->isVisible());
        QVERIFY(!list->isVisible());
        QVERIFY(!pane->noticeLine()->isVisible()); // every stream was read
    }

    void streamsThatCannotBeReadAreNamedUnderTheResults()
    {
        const std::string path = m_folder.filePath("damaged.cds").toStdString();
        QVERIFY(search_test::BuildFixtureLibrary(path));
        library::CLibraryFile library;
        bool readOnly = false, created = false;
        QVERIFY(!library.OpenLibrary(path, &readOnly, &created));
        // The text contains the searched word, so a look at the raw bytes cannot rule the stream
        // out, and it stops inside open elements, so it is not well-formed XML.
        const std::string damaged = "<?xml version=\"1.0\"?><a1 xmlns=\"urn:CDs\"><b><c>readme, cut off";
        // The stream goes into the storage of the open library and is not saved. The command works
        // on the same library object and so meets the damaged stream.
        auto stream = library.GetStorage().createStream("col2-1.xml");
        QVERIFY(stream && !stream->write(damaged.data(), damaged.size()));
        LibraryLock lock;

        QWidget window;
        auto* bottomBar = new QDockWidget(&window);
        bottomBar->setWidget(new QTabWidget(bottomBar));
        CSearchCommand command(&window, SearchLibrary{&library, &lock}, nullptr, bottomBar, nullptr);
        command.SetDialogRunner([](SearchCriteria* criteria, const QString&, const std::vector<uint16_t>&) {
            criteria->text = "*readme";
            return true;
        });
        QSignalSpy finished(&command, &CSearchCommand::searchFinished);
        window.show();
        command.OnFind();
        QVERIFY(finished.wait(10000));
        // One unreadable stream does not end the search: it still finishes and reports its hits.
        QCOMPARE(finished.first().first().toInt(), 3);
        QLabel* notice = command.pane()->noticeLine();
        // isHidden asks about the label's own state, while isVisible would also need every parent
        // to be shown, and the dock has no main window around it here.
        QVERIFY2(!notice->isHidden(), qPrintable(notice->text()));
        QVERIFY2(notice->text().contains(QStringLiteral("Films/Disc 2 (col2-1.xml): ")), qPrintable(notice->text()));
    }

private:
    // Removed with its contents when the test object is destroyed, after all tests have run.
    QTemporaryDir m_folder;
};

// Supplies main with a QApplication. The .moc include after it is needed because a class with
// Q_OBJECT is defined in a source file.
QTEST_MAIN(SearchUiTest)
#include "SearchUiTest.moc"
