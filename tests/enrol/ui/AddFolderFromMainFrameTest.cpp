// The program started in-process with a library: the add-folder command
// opens the dialog over the selected category, a folder is chosen, labelled
// and added, the run writes the entry, and the main window saves the library
// and shows the entry in its tree. The update command enrols it again.
#include "enrol/ui/CEnrollFolderDialog.h"
#include "enrol/ui/EnrolMessages.h"
#include "enrol/ui/IFolderEnrolWorker.h"

#include "catalogue/library/NodeLookup.h"
#include "shell/CCatalogApp.h"
#include "ui/CLibraryController.h"
#include "shell/CMainFrame.h"
#include "shell/CommandIds.h"
#include "ui/MessageBoxes.h"

#include "tests/shell/LibraryFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTreeWidget>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <condition_variable>
#include <mutex>

using namespace orbica;
using namespace orbica::shell;
using namespace orbica::enrol::ui;

namespace {

class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(std::function<void(CEnrollFolderDialog*)> drive) : m_drive(std::move(drive)) {}
    bool driven = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<CEnrollFolderDialog*>(watched);
        if (dialog && event->type() == QEvent::Show && !driven) {
            driven = true;
            QTimer::singleShot(0, dialog, [this, dialog]() { m_drive(dialog); });
        }
        return false;
    }

private:
    std::function<void(CEnrollFolderDialog*)> m_drive;
};

} // namespace

class AddFolderFromMainFrameTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QStringList m_messages;
    std::unique_ptr<CCatalogApp> m_app;

    CMainFrame* Frame() const { return m_app->mainFrame(); }

    // Runs the command; drive() is called with its dialog right after the
    // dialog is first shown, before anything the dialog queues itself.
    void RunDialogCommand(int command, const std::function<void(CEnrollFolderDialog*)>& drive)
    {
        ShowWatcher watcher(drive);
        qApp->installEventFilter(&watcher);
        QAction* action = Frame()->action(command);
        QVERIFY(action->isEnabled());
        action->trigger(); // returns when the modal dialog has closed
        qApp->removeEventFilter(&watcher);
        QVERIFY(watcher.driven);
    }

    // The library tree of the left bar.
    QTreeWidget* LibraryTree() const { return Frame()->findChild<QTreeWidget*>(QStringLiteral("LibraryTree")); }
    // The item reached from the library's own item by the texts of path.
    QTreeWidgetItem* TreeItem(const QStringList& path) const
    {
        QTreeWidget* tree = LibraryTree();
        QTreeWidgetItem* item = tree ? tree->topLevelItem(0) : nullptr;
        for (const QString& text : path) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; item && i < item->childCount() && !next; ++i) {
                if (item->child(i)->text(0) == text)
                    next = item->child(i);
            }
            item = next;
        }
        return item;
    }
    // The texts of an item's children.
    static QStringList ChildTexts(const QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int i = 0; item && i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }

private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        m_messages.clear();
        SetMessageHook([this](const MessageRequest& request) {
            m_messages << request.text;
            return QMessageBox::Ok;
        });
        const QString library = m_home.filePath(QStringLiteral("music.cds"));
        QFile::remove(library);
        QCOMPARE(QString::fromStdString(fixture::MakeFixtureLibrary(library.toStdString())), QString());
        m_app = std::make_unique<CCatalogApp>();
        m_app->SetInstanceName(QStringLiteral("orbica-enrol-test-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(m_app->InitInstance({library.toStdString()}));
        m_messages.clear(); // the missing settings file's notice
    }
    void cleanup()
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        SetMessageHook({});
    }

    // The add-folder dialog run on folder with label typed; its title in
    // title, the scan's result code as the answer.
    int AddFolderThroughDialog(const QString& folder, const QString& label, QString* title)
    {
        int code = 0;
        RunDialogCommand(ID_ADD_FOLDER, [&](CEnrollFolderDialog* dialog) {
            *title = dialog->windowTitle();
            connect(dialog, &CEnrollFolderDialog::scanFinished, dialog, [&, dialog](int result) {
                code = result;
                dialog->findChild<QPushButton*>(QString::number(CEnrollFolderDialog::IDC_CLOSE))->click();
            });
            dialog->SetCurrentFolder(folder);
            dialog->findChild<QLineEdit*>(QString::number(CEnrollFolderDialog::IDC_LABEL))->setText(label);
            dialog->findChild<QPushButton*>(QString::number(CEnrollFolderDialog::IDC_ADD))->click();
        });
        return code;
    }

    // A folder added at the top of the library is said to be in the library,
    // by the name the tree gives it (the top has no category name).
    void addFolderAtTheTopNamesTheLibrary()
    {
        const QString folder = m_home.filePath(QStringLiteral("top"));
        QDir().mkpath(folder);
        LibraryTree()->setCurrentItem(TreeItem({}));
        QString title;
        QCOMPARE(AddFolderThroughDialog(folder, QStringLiteral("Top"), &title), int(SCAN_RESULT_DONE));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith(QStringLiteral("The folder \"Top\" was added to the category \"Library\"")),
                 qPrintable(m_messages[0]));
    }

    void addFolderWritesTheEntryAndTellsTheTreeThenUpdateEnrolsItAgain()
    {
        // The folder: two files and a sub-folder with one more.
        const QString folder = m_home.filePath(QStringLiteral("holiday"));
        QDir().mkpath(folder + QStringLiteral("/day one"));
        for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b & c.txt"), QStringLiteral("day one/d.txt")}) {
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("some text\n");
        }
        QVERIFY(LibraryTree());
        QVERIFY(TreeItem({"Music"}));
        LibraryTree()->setCurrentItem(TreeItem({"Music"}));

        QString title;
        QCOMPARE(AddFolderThroughDialog(folder, QStringLiteral("Holiday"), &title), int(SCAN_RESULT_DONE));
        QVERIFY2(title.contains(QStringLiteral("Music")), qPrintable(title));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith(QStringLiteral("The folder \"Holiday\" was added to the category \"Music\"")),
                 qPrintable(m_messages[0]));

        // The tree was rebuilt with the entry and selects the category.
        QCOMPARE(ChildTexts(TreeItem({})), QStringList({"Music", "Films"}));
        QCOMPARE(ChildTexts(TreeItem({"Music"})), QStringList({"Best of", "Holiday"}));
        QVERIFY(TreeItem({"Music"}));
        QCOMPARE(LibraryTree()->currentItem(), TreeItem({"Music"}));
        // The main window saved the library: nothing is left unsaved.
        QVERIFY(!m_app->controller().isModified());
        QVERIFY(!Frame()->windowTitle().endsWith(QStringLiteral("*]")));
        {
            pugi::xml_node entry = library::FindDisc(m_app->controller().LockLibrary()->GetCatalogDoc(), {1}, 2);
            QVERIFY(entry);
            QCOMPARE(QString::fromUtf8(entry.child("h").text().get()), QStringLiteral("Holiday"));
            QCOMPARE(QString::fromUtf8(entry.child("i").text().get()), folder);
            QCOMPARE(QString::fromUtf8(entry.child("z").text().get()), QStringLiteral("3"));
        }

        // The update command enrols the entry again at once and closes.
        QFile extra(folder + QStringLiteral("/e.txt"));
        QVERIFY(extra.open(QIODevice::WriteOnly));
        extra.close();
        LibraryTree()->setCurrentItem(TreeItem({"Music", "Holiday"}));
        m_messages.clear();
        int code = 0;
        RunDialogCommand(ID_UPDATE_ENTRY, [&](CEnrollFolderDialog* dialog) {
            connect(dialog, &CEnrollFolderDialog::scanFinished, dialog, [&](int result) { code = result; });
            QCOMPARE(dialog->currentFolder(), folder);
        });
        QCOMPARE(code, int(SCAN_RESULT_DONE));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith(QStringLiteral("The folder \"Holiday\" in the category \"Music\" was enrolled again")),
                 qPrintable(m_messages[0]));
        QCOMPARE(ChildTexts(TreeItem({"Music"})), QStringList({"Best of", "Holiday"}));
        QVERIFY(!m_app->controller().isModified());
        pugi::xml_node entry = library::FindDisc(m_app->controller().LockLibrary()->GetCatalogDoc(), {1}, 2);
        QVERIFY(entry);
        QCOMPARE(QString::fromUtf8(entry.child("z").text().get()), QStringLiteral("4"));

        // Adding the same folder to the same category asks first; "no" adds nothing.
        LibraryTree()->setCurrentItem(TreeItem({"Music"}));
        m_messages.clear();
        bool scanned = false;
        RunDialogCommand(ID_ADD_FOLDER, [&](CEnrollFolderDialog* dialog) {
            connect(dialog, &CEnrollFolderDialog::scanFinished, dialog, [&]() { scanned = true; });
            dialog->SetCurrentFolder(folder);
            dialog->findChild<QPushButton*>(QString::number(CEnrollFolderDialog::IDC_ADD))->click();
            QVERIFY(!dialog->isScanning());
            QTest::keyClick(dialog, Qt::Key_Escape); // Escape closes, as the Close button does
        });
        QVERIFY(!scanned);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains(QStringLiteral("is already the entry \"Holiday\"")), qPrintable(m_messages[0]));
        QCOMPARE(ChildTexts(TreeItem({"Music"})), QStringList({"Best of", "Holiday"}));

        // Enrolling again needs an entry whose folder is still there: not a
        // category, not an entry whose folder is gone (the dialog would
        // otherwise scan whatever folder the user clicked first over it).
        QAction* update = Frame()->action(ID_UPDATE_ENTRY);
        LibraryTree()->setCurrentItem(TreeItem({"Music"}));
        QVERIFY(!update->isEnabled());
        LibraryTree()->setCurrentItem(TreeItem({"Music", "Holiday"}));
        QVERIFY(update->isEnabled());
        QVERIFY(QDir(folder).removeRecursively());
        LibraryTree()->setCurrentItem(TreeItem({"Music"}));
        LibraryTree()->setCurrentItem(TreeItem({"Music", "Holiday"}));
        QVERIFY(!update->isEnabled());
    }

    void autosaveSkipsWhileTheRunWorks()
    {
        // An observer that holds the run at the start of its walk.
        struct HoldingObserver : enrol::IEnrolmentObserver {
            std::mutex mutex;
            std::condition_variable changed;
            bool started = false, released = false, done = false;
            enrol::EnrolResult result = enrol::EnrolResult::Failed;
            void OnScanStarting() override
            {
                std::unique_lock<std::mutex> lock(mutex);
                started = true;
                changed.notify_all();
                changed.wait(lock, [this]() { return released; });
            }
            void OnScanDone(enrol::EnrolResult end, const Error&) override
            {
                std::lock_guard<std::mutex> lock(mutex);
                result = end;
                done = true;
                changed.notify_all();
            }
        } observer;

        const QString folder = m_home.filePath(QStringLiteral("held"));
        QDir().mkpath(folder);
        CLibraryController& controller = m_app->controller();
        controller.SetModified(true);
        std::unique_ptr<IFolderEnrolWorker> worker = MakeLibraryEnrolWorker(controller);
        enrol::EnrolRequest request;
        request.rootPath = folder.toStdString();
        request.label = "Held";
        request.categoryPath = {2};
        request.saveLibrary = false;
        QVERIFY(!worker->Start(request, &observer));
        {
            std::unique_lock<std::mutex> lock(observer.mutex);
            QVERIFY(observer.changed.wait_for(lock, std::chrono::seconds(10), [&]() { return observer.started; }));
        }
        QCOMPARE(controller.AutosaveTick(), CLibraryController::AutosaveResult::SkippedBusy);
        {
            std::lock_guard<std::mutex> lock(observer.mutex);
            observer.released = true;
        }
        observer.changed.notify_all();
        {
            std::unique_lock<std::mutex> lock(observer.mutex);
            QVERIFY(observer.changed.wait_for(lock, std::chrono::seconds(10), [&]() { return observer.done; }));
        }
        worker->Join();
        QCOMPARE(int(observer.result), int(enrol::EnrolResult::Done));
        QCOMPARE(controller.AutosaveTick(), CLibraryController::AutosaveResult::Saved);
    }
};

QTEST_MAIN(AddFolderFromMainFrameTest)
#include "AddFolderFromMainFrameTest.moc"
