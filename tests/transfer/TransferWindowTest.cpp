// The transfer commands as a user meets them: export and import from the
// main window's menu with the progress window, a name conflict answered in
// its dialog (merge, then a rename), and the progress window's stop that
// asks first, also for Escape.
#include "shell/CCatalogApp.h"
#include "shell/CMainFrame.h"
#include "panes/library/CTreeLogicalVols.h"
#include "panes/properties/UIPropertyView.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "ui/controls/CHtmlCtrl.h"
#include "transfer/CDlgMergeConflict.h"
#include "transfer/CDlgRename.h"
#include "transfer/CDlgTransferProgress.h"
#include "transfer/CDlgWaitMessage.h"
#include "transfer/CExportXMLDialog.h"
#include "ui/CLibraryController.h"
#include "transfer/CTransferCommands.h"
#include "ui/MessageBoxes.h"
#include "ui/ProgramGlobals.h"

#include "tests/shell/LibraryFixture.h"
#include "tests/ui/controls/PageScript.h"

#include <QApplication>
#include <QFileDialog>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace orbica::shell;
using namespace orbica::transfer;
using namespace orbica::transfer_ui;

// Qt Test runs init before and cleanup after each private slot on this one object. The application
// is made anew each time, but the temporary folder stays for the whole run, so files written by
// one test are still there in the next.
class TransferWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<CCatalogApp> m_app;
    QStringList m_messages;
    // What the message hook replies to a question that offers Yes. init does not reset it, so a
    // test that depends on the reply sets it first.
    QMessageBox::StandardButton m_answer = QMessageBox::No;

    QString Library(const QString& name) const { return m_home.filePath(name); }
    CMainFrame* Frame() const { return m_app->mainFrame(); }

    // With ORBICA_SCREENSHOTS naming a folder, the windows are kept there as pictures.
    static void SaveScreenshot(QWidget* window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("ORBICA_SCREENSHOTS");
        if (!folder.isEmpty())
            window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // Clicks after the timer's slot has returned: a dialog a click opens runs
    // its own event loop, in which this timer would not fire again.
    static void ClickLater(QPushButton* button) { QTimer::singleShot(0, button, &QPushButton::click); }

    // Drives the windows the command opens: answers conflicts by the list
    // (a name after "rename:" goes into the rename dialog) and closes the
    // progress window once the job has ended. The texts it saw are kept.
    void DriveWindows(QStringList answers, QString* result, QStringList* conflicts)
    {
        // Has to be started before the command is triggered: the dialogs run their own event loops
        // inside trigger(), and only a timer gets a turn there. Both result pointers must stay
        // valid until the progress window is closed.
        auto* timer = new QTimer(this);
        timer->setInterval(20);
        // The lambda owns its copy of the answers and uses it up from tick to tick, hence mutable.
        // Each conflict needs an answer in the list, as takeFirst must not meet an empty one.
        connect(timer, &QTimer::timeout, this, [=]() mutable {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* rename = qobject_cast<CDlgRename*>(modal)) {
                // The name was put at the front of the list by the conflict branch below. Return
                // is sent from a later event, so that this slot is done before the dialog closes.
                rename->nameEdit()->setText(answers.takeFirst());
                QTimer::singleShot(0, rename, [rename] { QTest::keyClick(rename->nameEdit(), Qt::Key_Return); });
            } else if (auto* conflict = qobject_cast<CDlgMergeConflict*>(modal)) {
                // Noted before the answer is given, so the list shows the conflicts in the order
                // they were asked.
                conflicts->append(conflict->findChild<QLabel*>(QStringLiteral("conflictName"))->text());
                SaveScreenshot(conflict, QStringLiteral("conflict"));
                QString answer = answers.takeFirst();
                if (answer.startsWith(QStringLiteral("rename:"))) {
                    // "rename:Best of, again" loses its first 7 characters, and "Best of, again"
                    // goes back to the front, where the tick that finds the rename dialog takes
                    // it.
                    answers.prepend(answer.mid(7));
                    ClickLater(conflict->button(ConflictAnswer::Rename));
                } else {
                    // An answer that is neither "merge" nor a rename counts as skip.
                    ClickLater(conflict->button(answer == QStringLiteral("merge") ? ConflictAnswer::Merge
                                                                                  : ConflictAnswer::Skip));
                }
            } else if (auto* progress = qobject_cast<CDlgTransferProgress*>(modal)) {
                // The button's text is the sign that the job has ended. Until it reads "Close" the
                // ticks pass without doing anything, so a running job is not stopped by this
                // driver.
                if (progress->closeButton()->text() == QStringLiteral("Close") && progress->isVisible()) {
                    *result = progress->resultText();
                    SaveScreenshot(progress, QStringLiteral("progress"));
                    ClickLater(progress->closeButton());
                    // Deleted later, not at once, because this code runs in the timer's own slot.
                    timer->deleteLater();
                }
            }
        });
        timer->start();
    }

private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        // Set before the application is made, so that settings kept under the user's configuration
        // folder go to the temporary one.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        m_messages.clear();
        // Keeps message boxes from waiting for a user: the text is recorded, a question with a Yes
        // button gets m_answer and anything else gets Ok.
        SetMessageHook([this](const MessageRequest& request) {
            m_messages << request.text;
            return request.buttons.testFlag(QMessageBox::Yes) ? m_answer : QMessageBox::Ok;
        });
        // The fixture reports an error as text, so an empty string means that the library was
        // written.
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(Library("open.cds").toStdString())),
                 QString());
        m_app = std::make_unique<CCatalogApp>();
        // The process id in the name keeps test runs that go on side by side apart.
        m_app->SetInstanceName(QStringLiteral("orbica-transfer-test-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(m_app->InitInstance({Library("open.cds").toStdString()}));
    }
    void cleanup()
    {
        // cleanup also follows an init that failed early, when there may be no application yet.
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        // Taken away last, so that a message shown while the application ends is still answered by
        // the hook.
        SetMessageHook({});
    }

    void exportThenImportFromTheMenuAnswersTheConflictInItsDialog()
    {
        CTransferCommands* commands = Frame()->transferCommands();
        QVERIFY(commands);
        QString chosen = Library("music-export.cds");
        // The chooser holds chosen by reference and ignores its argument, so export and import get
        // the same file, and a later assignment to chosen redirects both.
        commands->SetFileChooser([&chosen](bool) { return chosen; });
        QTreeWidget* tree = Frame()->libraryTree();
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // "Music"
        // The selection has just changed, so the states are brought up to date here before the
        // action is checked.
        Frame()->UpdateCommandStates();
        QVERIFY(Frame()->action(717)->isEnabled());

        QString result;
        QStringList conflicts;
        // No answers, since an export into a new file has no conflict to ask about. The driver
        // only closes the progress window.
        DriveWindows({}, &result, &conflicts);
        // Action 717 exports and 718 imports. trigger() comes back once the progress window is
        // closed, which is why the result can be compared right after it.
        Frame()->action(717)->trigger();
        QCOMPARE(result, QStringLiteral("The category \"Music\" was exported to %1.").arg(chosen));
        QVERIFY(QFile::exists(chosen));
        QCOMPARE(commands->lastStatus(), TransferStatus::Succeeded);

        // The export comes back in: Music conflicts (merged), its entry
        // conflicts and is renamed.
        commands->SetImportPolicy(ConflictPolicy::Ask);
        // The answers are used in the order of the questions, the category before its entry. The
        // export added nothing to conflicts, so the list can be passed again.
        DriveWindows({QStringLiteral("merge"), QStringLiteral("rename:Best of, again")}, &result, &conflicts);
        Frame()->action(718)->trigger();
        // Checked first with the result text as the failure message, so that a failed import tells
        // its reason.
        QVERIFY2(commands->lastStatus() == TransferStatus::Succeeded, qPrintable(result));
        QCOMPARE(conflicts, QStringList({"Music", "Best of"}));
        QCOMPARE(commands->lastStatus(), TransferStatus::Succeeded);
        QVERIFY(result.startsWith(QStringLiteral("%1 was imported").arg(chosen)));
        // Merging kept one "Music" with number 1. The renamed entry became 1:2 beside the
        // untouched 1:1, and "Films" was not affected.
        QCOMPARE(Frame()->libraryTree()->DescribeItems(),
                 QStringList({"1\tcategory\tMusic", "1:1\tentry\tBest of", "1:2\tentry\tBest of, again",
                              "2\tcategory\tFilms"}));
        QVERIFY(!Frame()->windowTitle().endsWith(QStringLiteral("*]"))); // the import saved

        // The open library itself is refused before anything runs.
        chosen = Library("open.cds");
        // No driver is started here: the refusal goes through the message hook, and no progress
        // window is expected.
        Frame()->action(717)->trigger();
        QCOMPARE(m_messages.last(), QStringLiteral("The open library cannot be exported or imported into itself."));
    }

    // What the user typed in the property page goes with the export; a
    // value the page refuses keeps the user there and starts nothing.
    void theExportTakesThePropertyPagesEdits()
    {
        CTransferCommands* commands = Frame()->transferCommands();
        const QString chosen = Library("typed-export.cds");
        commands->SetFileChooser([&chosen](bool) { return chosen; });
        QTreeWidget* tree = Frame()->libraryTree();
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // "Music"
        // Comes before the lookup below, which needs the property view to exist.
        Frame()->action(160)->trigger();
        auto* view = Frame()->findChild<orbica::panes::UIPropertyView*>();
        QVERIFY(view);
        // The page loads while the event loop runs, so the script has to wait until the element it
        // changes is there.
        QTRY_VERIFY_WITH_TIMEOUT(view->control()->pageReady() && view->control()->HasElement("comment"), 20000);
        // Setting a value from a script raises no input event by itself, so the script sends one,
        // as typing would.
        const auto typed = orbica::test::StartPageScript(
            view->control()->page(), QStringLiteral("var e=document.getElementById('comment'); e.value='Typed just now';"
                                                    "e.dispatchEvent(new Event('input',{bubbles:true}));"));
        // The script's end is not enough: the edit also has to reach the view, because the export
        // takes it from there.
        QTRY_VERIFY_WITH_TIMEOUT(typed->done && view->IsModified(), 10000);

        QString result;
        QStringList conflicts;
        DriveWindows({}, &result, &conflicts);
        // Nothing has saved the edit up to here, so the comment found in the exported file can
        // only have come through the export.
        Frame()->action(717)->trigger();
        QCOMPARE(commands->lastStatus(), TransferStatus::Succeeded);
        orbica::library::CLibraryFile exported;
        bool readOnly = false, created = false;
        // OpenLibrary returns something true on failure, hence the negation.
        QVERIFY(!exported.OpenLibrary(chosen.toStdString(), &readOnly, &created));
        std::string comment;
        // The exported category is the first one in its new library, so its path is {1}.
        CCatalogXmlDoc::GetChildText(orbica::library::FindCategory(exported.GetCatalogDoc(), {1}), &comment,
                                     orbica::library::INDEX_COMMENT, nullptr);
        QCOMPARE(comment, std::string("Typed just now"));
    }

    void stoppingAsksFirstAlsoForEscape()
    {
        // No worker runs this job, so a change of its status can only come from the dialog.
        LibraryTransferJob job;
        job.kind = TransferKind::Import;
        job.SetCategoryName("Music");
        CDlgTransferProgress dialog(job, nullptr);
        dialog.show();
        QCOMPARE(dialog.categoryText(), QStringLiteral("  \"Music\""));
        QCOMPARE(dialog.entryText(), QString()); // no empty quotes
        m_answer = QMessageBox::No;
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // init emptied the list, so its size counts the questions: one after the first Escape, two
        // after the close box, three after the Escape that is answered with Yes.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(dialog.isVisible());
        QCOMPARE(job.status(), TransferStatus::Running);
        dialog.close(); // the close box asks too
        QCOMPARE(m_messages.size(), 2);
        QVERIFY(dialog.isVisible());
        m_answer = QMessageBox::Yes;
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // The dialog works on the caller's job, so the stop can be read from the job itself.
        QCOMPARE(job.status(), TransferStatus::Cancelled);
        QVERIFY(!dialog.isVisible());

        // A job that failed shows its text and closes without a question.
        LibraryTransferJob failed;
        // The text is set before the job finishes, and the dialog is made only afterwards, so it
        // has to show an end it did not see happen.
        failed.SetErrorText("disk full");
        failed.Finish(TransferStatus::Failed);
        CDlgTransferProgress ended(failed, nullptr);
        ended.show();
        QCOMPARE(ended.resultText(), QStringLiteral("disk full\nThe Operation Failed."));
        QTest::keyClick(&ended, Qt::Key_Escape);
        QVERIFY(!ended.isVisible());
        // Still the three questions from above, so closing the ended job added none.
        QCOMPARE(m_messages.size(), 3);
    }

    void everyImportStartsAtAskingForEachConflict()
    {
        CTransferCommands* commands = Frame()->transferCommands();
        commands->SetFileChooser({}); // the real file dialog
        // A policy other than the expected one, so the test fails if the dialog simply takes over
        // what was set before.
        commands->SetImportPolicy(ConflictPolicy::MergeAll); // as an earlier import left it
        QStringList checked;
        auto* timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, this, [&checked, timer] {
            // Ticks that come before the file dialog is the active window are passed over.
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
                if (radio->isChecked())
                    checked << radio->text();
            // Stopped before the dialog is closed; another tick would add the checked button a
            // second time.
            timer->stop();
            // Closed from a later event, so that this slot has returned before the dialog's event
            // loop ends.
            QTimer::singleShot(0, dialog, &QFileDialog::reject);
        });
        timer->start();
        Frame()->action(718)->trigger();
        // trigger() has returned by now, so the timer is outside its slot and can be deleted
        // directly.
        delete timer;
        // Comparing the whole list also shows that no other radio button was checked.
        QCOMPARE(checked, QStringList({QStringLiteral("&Ask for every conflict")}));
    }

    void theConflictDialogShowsTheTreesPictureAndEscapeMergesAll()
    {
        const QPixmap strip(QString::fromStdString(theResourceFolder) + QStringLiteral("/uiassets/MEDIATYPES.PNG"));
        QVERIFY(!strip.isNull());
        for (const int kind : {MergeConflictInfo::CATEGORY, MergeConflictInfo::ENTRY}) {
            MergeConflictInfo info;
            info.kind = kind;
            info.name = "Music";
            CDlgMergeConflict dialog(info, nullptr);
            // The strip holds pictures 16 pixels wide: the category's starts at 16 * 1 = 16 and
            // the entry's at 16 * 2 = 32.
            const QImage expected = strip.copy(16 * (kind == MergeConflictInfo::CATEGORY ? 1 : 2), 0, 16, 16).toImage();
            for (const char* name : {"incomingPicture", "existingPicture"})
                QCOMPARE(dialog.findChild<QLabel*>(QLatin1String(name))->pixmap().toImage(), expected);
            dialog.show();
            QTest::keyClick(&dialog, Qt::Key_Escape);
            // Escape has to give the dialog an answer of its own, not the plain rejected result of
            // a Qt dialog.
            QCOMPARE(dialog.result(), static_cast<int>(ConflictAnswer::MergeAll));
        }
    }

    void xmlExportRunsOnItsWorkerAndSaysWhatItWrote()
    {
        CLibraryController& controller = m_app->controller();
        // {1} is the path of the category "Music" in the fixture library.
        CExportXMLDialog dialog(controller.unguardedLibrary(), controller.lock(), {1}, QStringLiteral("Music"), nullptr);
        dialog.show();
        QVERIFY(!dialog.exportButton()->isEnabled()); // no output file yet
        const QString out = Library("library.xml");
        dialog.outputEdit()->setText(out);
        QVERIFY(dialog.exportButton()->isEnabled());
        // Set up before the click, so that the signal cannot be missed however soon the worker
        // ends.
        QSignalSpy ended(&dialog, &CExportXMLDialog::exportEnded);
        dialog.exportButton()->click();
        QVERIFY(!dialog.exportButton()->isEnabled()); // disabled while the worker runs
        // Waiting runs the event loop, which lets the worker's end reach the dialog; after 10
        // seconds without it the test fails.
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.first().first().toBool(), true);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("exportStatus"))->text(),
                 QStringLiteral("1 entry written to %1").arg(out));
        // The file is read as well, since the status text alone would not prove that the entry was
        // written.
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("<label>Best of</label>"));
    }

    void aWaitWindowClosedTwiceEnablesTheMainWindowOnce()
    {
        QWidget main;
        main.show();
        CDlgWaitMessage wait(QStringLiteral("Looking up the disc"), &main);
        // The constructor has already disabled the parent window.
        QVERIFY(!main.isEnabled());
        QVERIFY(wait.isShown());
        wait.Close();
        QVERIFY(main.isEnabled());
        main.setEnabled(false); // disabled by someone else meanwhile
        // The second Close must not enable the window again, or it would undo a disabling that is
        // not its own.
        wait.Close();
        QVERIFY(!main.isEnabled());
    }
};

QTEST_MAIN(TransferWindowTest)
#include "TransferWindowTest.moc"
