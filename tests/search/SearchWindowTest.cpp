// The Find command in the main window, started in-process as a user starts
// it: a folder enrolled into a library, a search run from the find dialog,
// and a double-click on a hit that selects the entry in the library tree and
// lists the hit's folder in the files pane with the item selected.
#include "panes/files/UIDataListView.h"
#include "panes/rightview/CRightView.h"
#include "reports/search/FindOptions.h"
#include "reports/ui/CFindDialog.h"
#include "reports/ui/CSearchCommand.h"
#include "reports/ui/UISearchListView.h"

#include "catalogue/CTreePosition.h"
#include "catalogue/settings/CSettingsStore.h"
#include "catalogue/library/CategoryOperations.h"
#include "enrol/CEnrolmentRun.h"
#include "shell/CCatalogApp.h"
#include "shell/CMainFrame.h"
#include "shell/CommandIds.h"
#include "ui/PrivateMessages.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using namespace orbica;
using namespace orbica::shell;

// QtTest runs init before and cleanup after each test, so each gets a newly started application on
// a newly enrolled library. The enrolment uses the library classes directly, before the
// application exists; the find test then works through the frame's action and widgets.
class SearchWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<CCatalogApp> m_app;
    QStringList m_messages;

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        // The destructor closes the file when the helper returns, so the bytes are on disk before
        // the enrolment reads the folder.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        // Set before the application object is made, so that settings looked up through this
        // variable land in the temporary folder and not in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        // Message boxes are answered with OK at once, as there is no user to close them, and their
        // texts are kept for the tests to count.
        SetMessageHook([this](const MessageRequest& request) {
            m_messages << request.text;
            return QMessageBox::Ok;
        });
        const QString folder = m_home.filePath(QStringLiteral("holiday"));
        QDir().mkpath(folder + "/docs/old");
        WriteFile(folder + "/docs/old/report.txt", "r");
        WriteFile(folder + "/docs/notes.txt", "n");
        WriteFile(folder + "/top.txt", "t");

        const QString path = m_home.filePath(QStringLiteral("search.cds"));
        library::CLibraryFile file;
        // The folder lasts for the whole run, so before the second test search.cds already exists,
        // and creating the library has to succeed over it.
        QVERIFY(!file.CreateLibrary(path.toStdString()));
        library::CategoryPath trips;
        // AddCategory fills in the path of the new category, and the enrolment request passes it
        // on, so the disc ends up under "Trips".
        QVERIFY(library::AddCategory(file.GetCatalogDoc(), "Trips", "", &trips));
        QVERIFY(!file.Save());
        LibraryLock lock;
        enrol::CEnrolmentRun run(file, lock);
        enrol::EnrolRequest request;
        request.rootPath = folder.toStdString();
        request.label = "Holiday";
        request.boxes.filterOn = false;
        request.categoryPath = trips;
        Error error;
        QCOMPARE(int(run.Run(request, &error)), int(enrol::EnrolResult::Done));
        // The file is closed here because the application opens the same path next.
        file.Close();

        m_app = std::make_unique<CCatalogApp>();
        // The process id keeps the instance names of test runs going on at the same time apart.
        m_app->SetInstanceName(QStringLiteral("orbica-search-test-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(m_app->InitInstance({path.toStdString()}));
    }
    // The application pointer is null if init stopped early. The hook goes last, so that a message
    // box during shutdown is still answered, and it has to go because it holds a pointer to this
    // object.
    void cleanup()
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        SetMessageHook({});
    }

    void findFromTheDialogAndGoToTheHit()
    {
        CMainFrame* frame = m_app->mainFrame();
        auto* command = frame->findChild<search_ui::CSearchCommand*>(QStringLiteral("CSearchCommand"));
        QVERIFY(command);
        // The runner has to be in place before the action is triggered. It uses the real dialog,
        // given the scope the frame has worked out, but without a modal loop.
        command->SetDialogRunner([](SearchCriteria* criteria, const QString& scope, const std::vector<uint16_t>& path) {
            search_ui::CFindDialog dialog(criteria, nullptr, scope, path);
            dialog.findChild<QComboBox*>(QStringLiteral("ctl642"))->setEditText(QStringLiteral("report"));
            dialog.OnFind();
            return dialog.result() == QDialog::Accepted;
        });
        QSignalSpy finished(command, &search_ui::CSearchCommand::searchFinished);
        QAction* find = frame->action(ID_FIND);
        QVERIFY(find->isEnabled());
        const QString idleText = find->text();
        const QString idleIconText = find->iconText();
        QVERIFY(!idleText.isEmpty());
        QCOMPARE(idleIconText, QStringLiteral("Find"));
        QStringList stopTexts;
        // The stop text is there only while the search runs and is gone by the time the wait
        // returns, so it is caught from the action's change signal.
        connect(find, &QAction::changed, this, [&]() {
            if (find->isChecked())
                stopTexts << find->iconText();
        });
        find->trigger();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toInt(), 1);
        // While it ran the button showed the stop picture and text; after
        // it the menu and the button read as before.
        QVERIFY(stopTexts.contains(QStringLiteral("Stop")));
        QCOMPARE(find->text(), idleText);
        QCOMPARE(find->iconText(), idleIconText);
        QVERIFY(!find->isChecked());
        QVERIFY(frame->bottomBar()->isVisible());

        search_ui::UISearchListView* pane = command->pane();
        QTreeWidget* list = pane->list();
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Trips/Holiday"));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("docs/old/report.txt"));
        QVERIFY2(pane->titleText().startsWith(QStringLiteral(" 1 item found for [")), qPrintable(pane->titleText()));

        QVERIFY(QTest::qWaitForWindowExposed(frame));
        const QRect rect = list->visualItemRect(list->topLevelItem(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());

        // "Trips" is the only category, with the path {1}, and the double-click has to select the
        // disc's entry beneath it.
        QCOMPARE(theCurrentPosition.kind, CTreePosition::KIND_ENTRY);
        QCOMPARE(theCurrentPosition.categoryPath(), (std::vector<uint16_t>{1}));
        auto* files = dynamic_cast<panes::UIDataListView*>(frame->rightView()->filesPage());
        QVERIFY(files);
        QCOMPARE(frame->rightView()->locationText(), QStringLiteral("/docs/old"));
        // The files pane must split the hit "docs/old/report.txt": its location is "/docs/old",
        // and the current row is "report.txt". The current index may be in another column, so the
        // name is read from column 0 of its row.
        QModelIndex current = files->listView()->currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(current.siblingAtColumn(0).data().toString(), QStringLiteral("report.txt"));

        // A change of the library leaves no hit that may lead astray.
        SendPrivateMessage(frame, WM_LIBRARY_MODIFIED, 0, 0);
        // No event loop runs between the message and these checks, so the pane has to drop its
        // hits before SendPrivateMessage returns.
        QVERIFY(pane->hits().empty());
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(pane->statusLine()->isVisibleTo(pane));
        QVERIFY(pane->statusLine()->text().contains(QStringLiteral("search again")));
    }

    // An empty text is refused with a word, and the dialog stays open; the
    // last text comes back selected, so that typing replaces it.
    void anEmptyTextWithALimitKeepsTheDialogOpen()
    {
        SearchCriteria criteria;
        {
            CSettingsStore settings(m_home.filePath(QStringLiteral("find.cfg")).toStdString(), "tester");
            QVERIFY(settings.Open());
            // The first text of the history is the latest one, so "report" and not "older" has to
            // come back in the box.
            SaveFindHistory(settings, {"report", "older"});
            search_ui::CFindDialog again(&criteria, &settings, QString(), {});
            auto* text = again.findChild<QComboBox*>(QStringLiteral("ctl642"));
            QCOMPARE(text->currentText(), QStringLiteral("report"));
            QCOMPARE(text->lineEdit()->selectedText(), QStringLiteral("report"));
        }
        // This dialog gets no settings store, so neither history nor stored options play a part in
        // the refusal.
        search_ui::CFindDialog dialog(&criteria, nullptr, QString(), {});
        dialog.findChild<QComboBox*>(QStringLiteral("ctl642"))->setEditText(QStringLiteral("  "));
        // Texts recorded while init started the application would otherwise be counted too.
        m_messages.clear();
        dialog.OnFind();
        // Rejected is also the result a QDialog starts with, so this shows that OnFind did not
        // accept the dialog. The single recorded message shows that the user was told.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(m_messages.size(), 1);
    }
};

// QTEST_MAIN creates the one QApplication of the process; the CCatalogApp objects from init come
// and go within its lifetime.
QTEST_MAIN(SearchWindowTest)
#include "SearchWindowTest.moc"
