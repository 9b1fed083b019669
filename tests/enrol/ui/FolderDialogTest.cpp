// The add-folder dialog with a stand-in worker body: options through the
// settings, the label check, Escape, the sub-folder list, and the worker's
// life (progress window, cancel, close during a scan, the end notice).
#include "enrol/ContentDocument.h"
#include "enrol/ui/CEnrollFolderDialog.h"
#include "enrol/ui/CProgressWindow.h"
#include "enrol/ui/CSubFolderList.h"
#include "enrol/ui/EnrolMessages.h"

#include "catalogue/CTreePosition.h"
#include "catalogue/settings/CSettingsStore.h"
#include "ui/LanguageResources.h"
#include "ui/MessageBoxes.h"
#include "ui/PrivateMessages.h"
#include "ui/controls/ControlSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace orbica;
using namespace orbica::enrol;
using namespace orbica::enrol::ui;

namespace {

// Stands for the main window: records the private messages it is sent.
class MessageRecorder : public QObject {
public:
    // Kept in order of arrival, repeats included, so that a test can compare the whole sequence.
    // The recorder outlives the single test, hence init empties the list.
    QList<int> messages;
    std::vector<uint16_t> selectedPath;

protected:
    // Private messages are swallowed after being noted; anything else goes on to QObject, which
    // needs its own events such as deferred deletes.
    bool event(QEvent* event) override
    {
        if (!shell::PrivateMessageEvent::IsPrivate(event))
            return QObject::event(event);
        auto* message = static_cast<shell::PrivateMessageEvent*>(event);
        messages << message->message();
        // The payload is asked for by type and may be null, so it is tested first. The path is
        // copied because the event, and what it carries, does not outlive the delivery.
        if (message->message() == shell::WM_SELECT_TREE_POSITION && message->payload<std::vector<uint16_t>>())
            selectedPath = *message->payload<std::vector<uint16_t>>();
        return true;
    }
};

// Looks a control up by type and by its decimal id as object name. Both must match, otherwise the
// result is null.
template <typename T> T* Child(QWidget* dialog, int id) { return dialog->findChild<T*>(QString::number(id)); }

// A worker whose body is the test's: it runs on a thread of its own and
// reports through the observer as the enrolment run does.
class FakeWorker : public IFolderEnrolWorker {
public:
    using Body = std::function<EnrolResult(const EnrolRequest&, FakeWorker&)>;
    explicit FakeWorker(Body body) : m_body(std::move(body)) {}
    // Stops before the members go: the thread uses this object, and destroying a std::thread that
    // is still joinable ends the process.
    ~FakeWorker() override { Stop(); }

    // The request is moved into the thread's closure and lives as long as the run. The observer is
    // only borrowed, is called on the worker's thread, and so has to stay alive until the thread
    // is joined.
    Error Start(EnrolRequest request, IEnrolmentObserver* observer) override
    {
        // Set before the thread exists. Set afterwards, it could undo an early Stop, or
        // UntilCancelled could see false and return at once.
        progress.continueScan = true;
        m_thread = std::thread([this, request = std::move(request), observer]() {
            observer->OnScanStarting();
            EnrolResult result = m_body(request, *this);
            // The failure is read after the body has returned, on the same thread, so a body can
            // fill it in just before it returns Failed.
            observer->OnScanDone(result, result == EnrolResult::Failed ? failure : Error());
        });
        return {};
    }
    void Stop() override
    {
        // The flag goes first, the join second. The other way round, a body sitting in
        // UntilCancelled would never end and the join would wait for ever.
        progress.continueScan = false;
        Join();
    }
    void Join() override
    {
        // A worker that was never started, or is joined already, is not joinable, so Stop and Join
        // may be called repeatedly, as the destructor does after a cancel.
        if (m_thread.joinable())
            m_thread.join();
    }
    const ScanProgress& Progress() const override { return progress; }
    // Atomic because the body sets it on its own thread while others read it. It is 0 until then,
    // and ProgressPercent answers 0 for a zero total.
    uint64_t KnownTotal() const override { return knownTotal.load(); }
    library::CategoryPath TargetCategory() const override { return {}; }

    ScanProgress progress;
    std::atomic<uint64_t> knownTotal{0};
    Error failure;

private:
    // Runs on m_thread. What a test's lambda captures by reference is therefore used from another
    // thread and must outlive the worker.
    Body m_body;
    std::thread m_thread;
};

FolderEnrolWorkerFactory Fake(FakeWorker::Body body)
{
    // Each call builds a new worker with its own copy of the body, so one dialog can scan several
    // times. Captured references stay shared: a counter counts over all these workers.
    return [body]() { return std::make_unique<FakeWorker>(body); };
}

// Waits for the continue flag to be cleared.
EnrolResult UntilCancelled(FakeWorker& worker)
{
    // Looks every 5 ms, so a cancel takes effect within about that time. Without a Stop the loop
    // does not end.
    while (worker.progress.continueScan.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return EnrolResult::Cancelled;
}

} // namespace

class FolderDialogTest : public QObject {
    Q_OBJECT

private:
    // The folder is shared by all tests of the class and removed with it. Folders made by one test
    // are still there for the next; only the settings file starts anew.
    QTemporaryDir m_home;
    std::unique_ptr<CSettingsStore> m_settings;
    shell::LanguageResources m_language;
    MessageRecorder m_frame;
    QStringList m_messages;

    // The context holds plain pointers to members. It is built afresh for each dialog because init
    // replaces the settings store, which would leave an older context dangling.
    EnrolContext Context()
    {
        EnrolContext context;
        context.settings = m_settings.get();
        context.language = &m_language;
        context.mainFrame = &m_frame;
        return context;
    }
    // mkpath also creates the parents and accepts a folder that exists, so the same name can be
    // used twice. The path comes back without a trailing slash, which the comparisons rely on.
    QString MakeFolder(const QString& name)
    {
        QString path = m_home.filePath(name);
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(!m_language.Load(ORBICA_SOURCE_DIR "/resources", "en"));
    }
    void init()
    {
        // Removed before the store opens, so no test sees options, masks or widths that an earlier
        // one saved.
        QFile::remove(m_home.filePath(QStringLiteral("orbica.cfg")));
        m_settings = std::make_unique<CSettingsStore>(m_home.filePath(QStringLiteral("orbica.cfg")).toStdString(), "tester");
        QVERIFY(m_settings->Open());
        // Controls reach the store through this global pointer. cleanup sets it to null before the
        // next init replaces the store it points to.
        shell::SetControlSettings(m_settings.get());
        m_frame.messages.clear();
        m_messages.clear();
        // Takes the place of real message boxes, which would block the run. Each text is recorded
        // and answered with OK at once.
        shell::SetMessageHook([this](const shell::MessageRequest& request) {
            m_messages << request.text;
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        // The hook captures this object, so it is taken out after every test, failed ones
        // included.
        shell::SetMessageHook({});
        shell::SetControlSettings(nullptr);
    }

    void withoutStoredBitsEveryOptionAndTheFilterAreOn()
    {
        CEnrollFolderDialog dialog(Context(), nullptr);
        for (int id : {CEnrollFolderDialog::IDC_ARCHIVES, CEnrollFolderDialog::IDC_THUMBNAILS,
                       CEnrollFolderDialog::IDC_AUDIO, CEnrollFolderDialog::IDC_DOCUMENTS,
                       CEnrollFolderDialog::IDC_FILTER_ON})
            QVERIFY2(Child<QCheckBox>(&dialog, id)->isChecked(), qPrintable(QString::number(id)));
        QVERIFY(!Child<QCheckBox>(&dialog, CEnrollFolderDialog::IDC_EXCLUDE)->isChecked());
        QCOMPARE(Child<QComboBox>(&dialog, CEnrollFolderDialog::IDC_FILTER)->currentText(), QStringLiteral("*.*"));
        // Index 0 is the unlimited choice, which leaves 255 entries for a limited depth.
        QCOMPARE(Child<QComboBox>(&dialog, CEnrollFolderDialog::IDC_DEPTH)->count(), 256);
        QCOMPARE(Child<QComboBox>(&dialog, CEnrollFolderDialog::IDC_DEPTH)->itemText(0), QStringLiteral("All levels"));
    }

    void optionBitsRoundTripThroughTheSettings_data()
    {
        // archives, thumbnails, audio, documents, filter on, exclude; the stored bits.
        QTest::addColumn<QList<bool>>("boxes");
        QTest::addColumn<int>("stored");
        // Five boxes and 0x40 are set: 0xFC. The 0x40 bit works the other way round from the rest:
        // it is set while exclude is off.
        QTest::newRow("all") << QList<bool>{true, true, true, true, true, false} << 0xFC;
        // Clearing thumbnails and the filter takes 0x84 away from 0xFC and leaves 0x78: archives,
        // audio and documents in 0x38, plus 0x40.
        QTest::newRow("no thumbnails, no filter") << QList<bool>{true, false, true, true, false, false} << 0x78;
        // Exclude is on, so 0x40 is missing. Thumbnails and the filter give 0x84 and documents
        // 0x10, together 0x94.
        QTest::newRow("exclude") << QList<bool>{false, true, false, true, true, true} << 0x94;
        // With every box off the value is still 0x40, from exclude being off, and not 0.
        QTest::newRow("nothing") << QList<bool>{false, false, false, false, false, false} << 0x40;
    }
    void optionBitsRoundTripThroughTheSettings()
    {
        QFETCH(QList<bool>, boxes);
        // The order has to be that of the "boxes" column, since both are walked with one index.
        const int ids[] = {CEnrollFolderDialog::IDC_ARCHIVES, CEnrollFolderDialog::IDC_THUMBNAILS,
                           CEnrollFolderDialog::IDC_AUDIO,    CEnrollFolderDialog::IDC_DOCUMENTS,
                           CEnrollFolderDialog::IDC_FILTER_ON, CEnrollFolderDialog::IDC_EXCLUDE};
        {
            CEnrollFolderDialog dialog(Context(), nullptr);
            for (int i = 0; i < 6; ++i)
                Child<QCheckBox>(&dialog, ids[i])->setChecked(boxes[i]);
            // Closing is what stores the options. The dialog is then destroyed at the end of the
            // block, before the settings are read.
            Child<QPushButton>(&dialog, CEnrollFolderDialog::IDC_CLOSE)->click();
        }
        QTEST(m_settings->ReadInt("serialized_param", "param_dlgfolder", -1), "stored");
        // Written to disk and read by a second store, so the values cannot come from the first
        // store's memory.
        QVERIFY(m_settings->Save());
        CSettingsStore reread(m_home.filePath(QStringLiteral("orbica.cfg")).toStdString(), "tester");
        QVERIFY(reread.Open());
        EnrolContext context = Context();
        context.settings = &reread;
        CEnrollFolderDialog again(context, nullptr);
        for (int i = 0; i < 6; ++i)
            QVERIFY2(Child<QCheckBox>(&again, ids[i])->isChecked() == boxes[i], qPrintable(QString::number(ids[i])));
    }

    void aReEnrolmentDoesNotStoreItsOptions()
    {
        EnrolSettings stored;
        stored.hasSettings = true;
        // These bits leave thumbnails off, unlike the default of all on, so the unchecked box
        // below shows that the entry's own options were taken.
        stored.optionBits = 0x78;
        stored.folderPath = "/nonexistent-folder-of-the-test/";
        CEnrollFolderDialog dialog(Context(), &stored);
        QVERIFY(!Child<QCheckBox>(&dialog, CEnrollFolderDialog::IDC_THUMBNAILS)->isChecked());
        Child<QPushButton>(&dialog, CEnrollFolderDialog::IDC_CLOSE)->click();
        // The default of -1 comes back only if the key is absent, so the close has written
        // nothing.
        QCOMPARE(m_settings->ReadInt("serialized_param", "param_dlgfolder", -1), -1);
    }

    void aReEnrolmentStartsByItselfOnlyForItsOwnFolder()
    {
        // Raised on the worker's thread and read on the test's, hence atomic. It is declared
        // before the dialogs so that it outlives their workers.
        std::atomic<int> runs{0};
        auto counting = Fake([&](const EnrolRequest&, FakeWorker&) {
            ++runs;
            return EnrolResult::Done;
        });
        EnrolSettings stored;
        stored.hasSettings = true;
        stored.label = "Holiday";
        {
            // The entry's folder is gone: the first folder the user clicks is
            // only chosen; the scan waits for Add.
            stored.folderPath = "/nonexistent-folder-of-the-test/";
            CEnrollFolderDialog dialog(Context(), &stored);
            // Set before show, because showing the dialog may start a scan by itself.
            dialog.SetWorkerFactory(counting);
            dialog.show();
            // Delivers what showing has queued. Without it, a start that was only postponed would
            // go unnoticed by the checks below.
            QCoreApplication::processEvents();
            dialog.SetCurrentFolder(MakeFolder(QStringLiteral("other")));
            QCoreApplication::processEvents();
            QVERIFY(!dialog.isScanning());
            QCOMPARE(runs.load(), 0);
            QVERIFY(Child<QPushButton>(&dialog, CEnrollFolderDialog::IDC_ADD)->isEnabled());
        }
        {
            // The entry's own folder starts at once when the dialog shows.
            stored.folderPath = MakeFolder(QStringLiteral("own")).toStdString();
            CEnrollFolderDialog dialog(Context(), &stored);
            dialog.SetWorkerFactory(counting);
            // Attached before the dialog shows, so even a run that ends quickly cannot finish
            // unseen.
            QSignalSpy finished(&dialog, &CEnrollFolderDialog::scanFinished);
            dialog.show();
            QVERIFY(finished.wait(5000));
            QCOMPARE(runs.load(), 1);
        }
    }

    void exceptionsAreSubFoldersOfTheChosenFolder()
    {
        const struct {
            const char* root;
            const char* folder;
            bool inside;
        } cases[] = {
            {"/data/photos", "/data/photos/2024", true},
            {"/data/photos/", "/data/photos/2024/", true},
            {"/", "/usr", true},
            {"/data/photos", "/data/photos", false},
            {"/data/photos", "/data/photos-old/x", false},
            {"/data/photos", "/data", false},
            {"/data/photos", "/elsewhere", false},
        };
        // "/data/photos-old/x" begins with the text "/data/photos" yet is outside, so the match
        // has to end at a slash. The root "/" already ends in one, and a folder is not its own
        // sub-folder.
        for (const auto& c : cases)
            QVERIFY2(CEnrollFolderDialog::IsSubFolderOf(QString::fromUtf8(c.root), QString::fromUtf8(c.folder)) == c.inside,
                     c.folder);
    }

    void addNeedsALabelAndEscapeCloses()
    {
        bool ran = false;
        CEnrollFolderDialog dialog(Context(), nullptr);
        dialog.SetWorkerFactory(Fake([&](const EnrolRequest&, FakeWorker&) {
            ran = true;
            return EnrolResult::Done;
        }));
        dialog.show();
        dialog.SetCurrentFolder(MakeFolder(QStringLiteral("music")));
        QCOMPARE(Child<QLineEdit>(&dialog, CEnrollFolderDialog::IDC_LABEL)->text(), QStringLiteral("music"));
        QVERIFY(Child<QPushButton>(&dialog, CEnrollFolderDialog::IDC_ADD)->isEnabled());
        // Two blanks count as no label: the text is trimmed before it is checked.
        Child<QLineEdit>(&dialog, CEnrollFolderDialog::IDC_LABEL)->setText(QStringLiteral("  "));
        dialog.OnAdd();
        QCOMPARE(m_messages, QStringList("Please specify a label for this folder to identify it in the library."));
        QVERIFY(!dialog.isScanning());
        QVERIFY(!ran);

        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible()); // Escape closes, as Close does
        // A static value that outlives the dialog; the next dialog starts from it.
        QCOMPARE(CEnrollFolderDialog::LastFolder(), m_home.filePath(QStringLiteral("music")));
    }

    // A path typed into the box is followed without Enter; the tree shows
    // folders, never files.
    void aTypedPathIsFollowedAndTheTreeHoldsFoldersOnly()
    {
        // Makes both levels at once. "typed live" then holds one folder and, below, one file, so a
        // tree that listed files would have two rows.
        const QString folder = MakeFolder(QStringLiteral("typed live/inner"));
        QFile file(m_home.filePath(QStringLiteral("typed live/a file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        CEnrollFolderDialog dialog(Context(), nullptr);
        dialog.show();
        QTest::qWait(20); // the dialog first goes to the last folder
        auto* box = Child<QLineEdit>(&dialog, CEnrollFolderDialog::IDC_FOLDER_BOX);
        box->setFocus();
        box->clear();
        // Typed key by key, so the text passes through shorter paths that also exist. Only the
        // last one counts, which is why the folder is waited for below.
        QTest::keyClicks(box, folder + QLatin1Char('/'));
        QCOMPARE(box->text(), folder + QLatin1Char('/'));
        // The folder is reported without the trailing slash, while the box keeps it.
        QTRY_COMPARE(dialog.currentFolder(), folder);
        QCOMPARE(box->text(), folder + QLatin1Char('/')); // what was typed stays
        QCOMPARE(Child<QLineEdit>(&dialog, CEnrollFolderDialog::IDC_LABEL)->text(), QStringLiteral("inner"));
        auto* model = dialog.findChild<QFileSystemModel*>();
        QModelIndex parent = model->index(m_home.filePath(QStringLiteral("typed live")));
        // QFileSystemModel reads folders in the background, so the row count is polled. Row 0 may
        // be asked for only after that.
        QTRY_COMPARE(model->rowCount(parent), 1);
        QCOMPARE(model->index(0, 0, parent).data().toString(), QStringLiteral("inner"));
    }

    // A folder named with a line break is drawn on one line in the chooser
    // (drawn as it stands it was three lines tall).
    void theChooserDrawsANameWithLineBreaksOnOneLine()
    {
        const QString broken = MakeFolder(QStringLiteral("breaks/two\nthree\nlines"));
        const QString plain = MakeFolder(QStringLiteral("breaks/plain"));
        CEnrollFolderDialog dialog(Context(), nullptr);
        dialog.show();
        dialog.SetCurrentFolder(plain);
        auto* view = Child<QTreeView>(&dialog, CEnrollFolderDialog::IDC_FOLDER_VIEW);
        auto* model = dialog.findChild<QFileSystemModel*>();
        const QModelIndex parent = model->index(m_home.filePath(QStringLiteral("breaks")));
        // Both rows must have been loaded before their size is asked for.
        QTRY_COMPARE(model->rowCount(parent), 2);
        QStyleOptionViewItem option;
        // Takes the font and style from the view. The height is compared with that of the plain
        // row, not with a fixed number, so the test holds for any font.
        option.initFrom(view);
        const int brokenHeight = view->itemDelegate()->sizeHint(option, model->index(broken)).height();
        QCOMPARE(brokenHeight, view->itemDelegate()->sizeHint(option, model->index(plain)).height());
    }

    void aFolderIsChosenBySelectingItNotByTabbingIntoTheTree()
    {
        const QString folder = MakeFolder(QStringLiteral("tabbed"));
        CEnrollFolderDialog dialog(Context(), nullptr);
        dialog.show();
        const QString before = dialog.currentFolder();
        auto* view = Child<QTreeView>(&dialog, CEnrollFolderDialog::IDC_FOLDER_VIEW);
        auto* model = dialog.findChild<QFileSystemModel*>();
        // What the tree does when the Tab key gives it the focus without a
        // current item: the first item becomes current, not selected.
        view->selectionModel()->setCurrentIndex(model->index(folder), QItemSelectionModel::NoUpdate);
        QCOMPARE(dialog.currentFolder(), before);
        // A click on that item selects it: now it is chosen.
        view->selectionModel()->setCurrentIndex(model->index(folder), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(dialog.currentFolder(), folder);
        QCOMPARE(Child<QLineEdit>(&dialog, CEnrollFolderDialog::IDC_LABEL)->text(), QStringLiteral("tabbed"));
    }

    void aMissingFolderCannotBeAdded()
    {
        CEnrollFolderDialog dialog(Context(), nullptr);
        // This folder is deliberately not created.
        dialog.SetCurrentFolder(m_home.filePath(QStringLiteral("not-there")));
        QVERIFY(!Child<QPushButton>(&dialog, CEnrollFolderDialog::IDC_ADD)->isEnabled());
    }

    void subFolderListKeepsOneRowPerFolderAndCopiesTheLastMarks()
    {
        CSubFolderList list;
        QVERIFY(list.AddFolder(QStringLiteral("/data/a")));
        // 0x7C without 0x64 is 0x18: the marks a fresh row shows as "X" are off, and the two
        // remaining bits are set regardless.
        QCOMPARE(list.RowBits(0), 0x7Cu & ~0x64u); // all "X"
        list.SetMark(0, 1, true);
        list.SetMark(0, 3, true);
        QVERIFY(list.AddFolder(QStringLiteral("/data/b")));
        // Marks 1 and 3 added 0x60 to the first row, 0x18 becoming 0x78. The new row starts with
        // the same value instead of 0x18.
        QCOMPARE(list.RowBits(1), 0x7Cu & ~0x04u);
        QVERIFY(!list.AddFolder(QStringLiteral("/data/a"))); // listed already: selected
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(list.selectionModel()->selectedRows().first().row(), 0);
        // Comes with its own bits, 0x3C, which are kept as given and not replaced by the last
        // row's marks.
        list.AddException({"/data/c", 0x7C & ~0x40u});
        std::vector<SubFolderException> rows = list.Exceptions();
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows[2].fullPath, std::string("/data/c"));
        QCOMPARE(rows[2].optionBits, 0x7Cu & ~0x40u);
        // The selected row is "/data/a", chosen by the refused duplicate above. After its removal
        // the rows below move up, and their bits have to move with them.
        QVERIFY(list.RemoveSelected());
        rows = list.Exceptions();
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0].fullPath, std::string("/data/b"));
        QCOMPARE(rows[0].optionBits, 0x7Cu & ~0x04u); // marks kept over the removal
        QCOMPARE(rows[1].optionBits, 0x7Cu & ~0x40u);
    }

    void subFolderColumnWidthsAreKept()
    {
        {
            // This list is gone before the next is made, so the width of 91 has to be kept outside
            // the object.
            CSubFolderList list;
            list.setColumnWidth(2, 91);
        }
        CSubFolderList again;
        QCOMPARE(again.columnWidth(2), 91);
    }

    void theJobCarriesTheControlsAndTheEndIsReported()
    {
        // Filled on the worker's thread. It is read only after scanFinished, when the body has
        // returned.
        EnrolRequest seen;
        CTreePosition position;
        // The category at index 3 is the target. The same path {3} is expected in the request and
        // again in the message that selects it in the tree.
        position.push_back(3);
        position.kind = CTreePosition::KIND_CATEGORY;
        EnrolContext context = Context();
        context.position = &position;
        CEnrollFolderDialog dialog(context, nullptr);
        dialog.SetWorkerFactory(Fake([&](const EnrolRequest& request, FakeWorker& worker) {
            seen = request;
            worker.progress.unreadableFolders = 2;
            worker.progress.tooDeepFolders = 1;
            return EnrolResult::Done;
        }));
        QSignalSpy finished(&dialog, &CEnrollFolderDialog::scanFinished);
        dialog.show();
        // The added slash must be gone from the request's root path. Label and filter text get
        // surrounding blanks for the same reason.
        dialog.SetCurrentFolder(MakeFolder(QStringLiteral("photos")) + QStringLiteral("/"));
        Child<QLineEdit>(&dialog, CEnrollFolderDialog::IDC_LABEL)->setText(QStringLiteral("  Holiday  "));
        Child<QComboBox>(&dialog, CEnrollFolderDialog::IDC_DEPTH)->setCurrentIndex(3);
        Child<QComboBox>(&dialog, CEnrollFolderDialog::IDC_FILTER)->setEditText(QStringLiteral(" *.jpg;*.png "));
        Child<QCheckBox>(&dialog, CEnrollFolderDialog::IDC_AUDIO)->setChecked(false);
        Child<QPushButton>(&dialog, CEnrollFolderDialog::IDC_ADD)->click();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toInt(), int(SCAN_RESULT_DONE));
        QCOMPARE(seen.rootPath, m_home.filePath(QStringLiteral("photos")).toStdString());
        QCOMPARE(seen.label, std::string("Holiday"));
        QCOMPARE(seen.depthIndex, 3);
        QCOMPARE(seen.typeFilterText, std::string("*.jpg;*.png"));
        QVERIFY(!seen.boxes.audio && seen.boxes.thumbnails && seen.boxes.filterOn);
        QVERIFY(!seen.reenrolEntry);
        // A run with a type filter keeps its masks in the history.
        QVERIFY(QString::fromStdString(m_settings->ReadString("TypeFiler", "AddOther0")).contains(QStringLiteral("*.jpg;*.png")));
        QCOMPARE(seen.categoryPath, std::vector<uint16_t>({3}));
        QVERIFY(!seen.saveLibrary); // the main window saves, told first
        // The tree is rebuilt and told to select the category that got the entry.
        QTRY_COMPARE(m_frame.messages.size(), 4);
        // The order is part of the check: the selection is asked for before the tree is rebuilt,
        // and the new position is sent last, when the rebuilt tree can take it.
        QCOMPARE(m_frame.messages, QList<int>({shell::WM_GET_SELECTION_PATH, shell::WM_LIBRARY_MODIFIED,
                                               shell::WM_REBUILD_LIBRARY_TREE, shell::WM_SELECT_TREE_POSITION}));
        QCOMPARE(m_frame.selectedPath, std::vector<uint16_t>({3}));
        // One box only: the two counts of folders without contents are added to the success text.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].startsWith(QStringLiteral("The folder \"Holiday\" was added")));
        // What the entry holds without contents is told.
        QVERIFY2(m_messages[0].contains(QStringLiteral("\n\n2 folder(s) could not be read;")), qPrintable(m_messages[0]));
        QVERIFY2(m_messages[0].contains(QStringLiteral("1 folder(s) lie deeper than %1 levels;").arg(MAX_LISTED_LEVEL)),
                 qPrintable(m_messages[0]));
        QVERIFY(!dialog.isScanning());
        QVERIFY(Child<QPushButton>(&dialog, CEnrollFolderDialog::IDC_ADD)->isEnabled());
    }

    void cancelFromTheProgressWindowStopsAndJoinsTheWorker()
    {
        std::atomic<bool> stoppedByFlag{false};
        CEnrollFolderDialog dialog(Context(), nullptr);
        dialog.SetWorkerFactory(Fake([&](const EnrolRequest&, FakeWorker& worker) {
            // 4 of 10 gives the "40 %" that is waited for below.
            worker.knownTotal = 10;
            worker.progress.progress = 4;
            worker.progress.files = 1234; // counted before the window's first tick
            worker.progress.folders = 7;
            worker.progress.text.Set("/somewhere\nbelow");
            EnrolResult result = UntilCancelled(worker);
            // Set after the wait loop, so true means the body has ended, not merely that a stop
            // was asked for.
            stoppedByFlag = true;
            return result;
        }));
        QSignalSpy finished(&dialog, &CEnrollFolderDialog::scanFinished);
        dialog.show();
        dialog.SetCurrentFolder(MakeFolder(QStringLiteral("slow")));
        dialog.OnAdd();
        QVERIFY(dialog.isScanning());
        QVERIFY(!Child<QPushButton>(&dialog, CEnrollFolderDialog::IDC_ADD)->isEnabled());
        QVERIFY(!Child<QTreeView>(&dialog, CEnrollFolderDialog::IDC_FOLDER_VIEW)->isEnabled()); // chooser locked
        const QString before = dialog.currentFolder();
        // While a scan runs the call is ignored, so the folder on display stays the one being
        // scanned.
        dialog.SetCurrentFolder(MakeFolder(QStringLiteral("other")));
        QCOMPARE(dialog.currentFolder(), before);

        CProgressWindow* progress = nullptr;
        // The window does not have to be there when OnAdd returns, so it is polled for while
        // events are processed. The labels then follow with a tick.
        QTRY_VERIFY_WITH_TIMEOUT((progress = dialog.findChild<CProgressWindow*>()) != nullptr, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(progress->findChild<QLabel*>(QStringLiteral("788"))->text(), QStringLiteral("40 %"), 5000);
        QCOMPARE(progress->findChild<QLabel*>(QString::number(CProgressWindow::IDC_FILES))->text(), QStringLiteral("1,234"));
        progress->findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
        QVERIFY(stoppedByFlag); // joined inside the cancel
        QVERIFY(!dialog.isScanning());
        QVERIFY(Child<QPushButton>(&dialog, CEnrollFolderDialog::IDC_ADD)->isEnabled());
        QVERIFY(Child<QTreeView>(&dialog, CEnrollFolderDialog::IDC_FOLDER_VIEW)->isEnabled());
        // The dialog is idle as soon as the cancel returns, but scanFinished follows later from
        // the queued end notice.
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toInt(), int(SCAN_RESULT_CANCELLED));
        QVERIFY(m_messages.isEmpty()); // a cancel says nothing
        QVERIFY(!m_frame.messages.contains(shell::WM_REBUILD_LIBRARY_TREE));
        QVERIFY(!dialog.findChild<CProgressWindow*>());
    }

    void closeAndDestructionDuringAScanJoinTheWorker()
    {
        // Counts bodies that have returned, over both dialogs below: 1 after the close, 2 after
        // the destruction.
        std::atomic<int> ended{0};
        auto runner = Fake([&](const EnrolRequest&, FakeWorker& worker) {
            EnrolResult result = UntilCancelled(worker);
            ++ended;
            return result;
        });
        {
            CEnrollFolderDialog dialog(Context(), nullptr);
            dialog.SetWorkerFactory(runner);
            dialog.SetCurrentFolder(MakeFolder(QStringLiteral("close")));
            dialog.OnAdd();
            QVERIFY(dialog.isScanning());
            // The close clears the flag and joins before it returns, so the count is already 1 on
            // the next line.
            Child<QPushButton>(&dialog, CEnrollFolderDialog::IDC_CLOSE)->click();
            QCOMPARE(ended.load(), 1);
            QCOMPARE(dialog.result(), 0);
        }
        {
            // This dialog leaves its block while the scan still runs. Its destructor has to stop
            // and join the worker, or the body would go on using objects that are gone.
            CEnrollFolderDialog dialog(Context(), nullptr);
            dialog.SetWorkerFactory(runner);
            dialog.SetCurrentFolder(MakeFolder(QStringLiteral("close")));
            dialog.OnAdd();
        }
        QCOMPARE(ended.load(), 2);
        QCoreApplication::processEvents(); // the end notices of destroyed dialogs go nowhere
    }

    void theLateNoticeOfAStoppedRunDoesNotEndTheNextOne()
    {
        CEnrollFolderDialog dialog(Context(), nullptr);
        dialog.SetWorkerFactory(Fake([](const EnrolRequest&, FakeWorker& worker) { return UntilCancelled(worker); }));
        QSignalSpy finished(&dialog, &CEnrollFolderDialog::scanFinished);
        dialog.SetCurrentFolder(MakeFolder(QStringLiteral("again")));
        dialog.OnAdd();
        // The worker is joined here, but the notice it posted waits for the event loop. The second
        // run therefore starts with the first one's notice ahead of it in the queue.
        dialog.OnStopScan(); // its end notice is still queued
        dialog.OnAdd();
        QVERIFY(dialog.isScanning());
        QCoreApplication::processEvents();
        QVERIFY(dialog.isScanning()); // the old notice went by
        // The old notice is dropped whole: it neither ends the new run nor emits the signal. Two
        // runs thus give a single scanFinished, that of the second.
        QCOMPARE(finished.count(), 0);
        dialog.OnStopScan();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.count(), 1);
    }

    void altAndTheUnderlinedLetterToggleACheckBox()
    {
        CEnrollFolderDialog dialog(Context(), nullptr);
        dialog.show();
        // Shortcuts work only in the active window, so the key is not sent before the window has
        // become active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* thumbnails = Child<QCheckBox>(&dialog, CEnrollFolderDialog::IDC_THUMBNAILS);
        // The letter comes from the loaded language text. If a translation moves the &, the key
        // below has to change with it.
        QVERIFY(thumbnails->text().contains(QStringLiteral("&P")));
        const bool before = thumbnails->isChecked();
        // Sent to the window and not to the check box, so the shortcut has to find the box by its
        // letter.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(thumbnails->isChecked(), !before); // a mnemonic clicks after a short press
    }

    void aFailureSaysSoWithItsReason()
    {
        CEnrollFolderDialog dialog(Context(), nullptr);
        dialog.SetWorkerFactory(Fake([&](const EnrolRequest&, FakeWorker& worker) {
            // Stored in the worker before Failed is returned; Start's thread then passes it to the
            // observer as the reason.
            worker.failure = Error(ErrorCode::IoError, "the disk is full");
            return EnrolResult::Failed;
        }));
        QSignalSpy finished(&dialog, &CEnrollFolderDialog::scanFinished);
        dialog.SetCurrentFolder(MakeFolder(QStringLiteral("full")));
        dialog.OnAdd();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toInt(), int(SCAN_RESULT_FAILED));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith(QStringLiteral("The folder could not be added to the category")),
                 qPrintable(m_messages[0]));
        QVERIFY2(m_messages[0].contains(QStringLiteral("the disk is full")), qPrintable(m_messages[0]));
        // A failed run must not mark the library as changed.
        QVERIFY(!m_frame.messages.contains(shell::WM_LIBRARY_MODIFIED));
    }

    void enterInTheFilterAppliesTheMasksToTheFileView()
    {
        CEnrollFolderDialog dialog(Context(), nullptr);
        // A body that ends at once: should Enter start a scan after all, the test fails without
        // hanging.
        dialog.SetWorkerFactory(Fake([](const EnrolRequest&, FakeWorker&) { return EnrolResult::Done; }));
        dialog.show();
        QString folder = MakeFolder(QStringLiteral("masks"));
        dialog.SetCurrentFolder(folder);
        auto* filter = Child<QComboBox>(&dialog, CEnrollFolderDialog::IDC_FILTER);
        filter->setEditText(QStringLiteral("*.mp3; *.ogg"));
        // The key goes to the line edit inside the combo box, which is where a user's typing would
        // arrive.
        QTest::keyClick(filter->lineEdit(), Qt::Key_Return);
        QVERIFY(!dialog.isScanning()); // Enter did not press Add
        QFileSystemModel* model = dialog.findChild<QFileSystemModel*>();
        // The text is split at the semicolon and each mask trimmed, so the blank before *.ogg is
        // gone. The history entry below keeps the text as it was typed.
        QCOMPARE(model->nameFilters(), QStringList({"*.mp3", "*.ogg"}));
        QCOMPARE(filter->itemText(0), QStringLiteral("*.mp3; *.ogg"));
        QCOMPARE(QString::fromStdString(m_settings->ReadString("TypeFiler", "AddOther0")), QStringLiteral("*.mp3; *.ogg"));
    }

    void enterInThePathBoxGoesToTheFolderWithoutAdding()
    {
        CEnrollFolderDialog dialog(Context(), nullptr);
        dialog.SetWorkerFactory(Fake([](const EnrolRequest&, FakeWorker&) { return EnrolResult::Done; }));
        dialog.show();
        QString folder = MakeFolder(QStringLiteral("typed"));
        auto* box = Child<QLineEdit>(&dialog, CEnrollFolderDialog::IDC_FOLDER_BOX);
        // setText puts the whole path in at once, without the key events that typing would send.
        // Enter is the only key this test presses.
        box->setText(folder);
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!dialog.isScanning()); // the user still sees the label and options
        QCOMPARE(dialog.currentFolder(), folder);
    }

    // The dialog fits a 1600 x 1000 screen at twice the scale (800 x 500 of
    // its own pixels), and is shot as people see it.
    void fitsAScaledScreen()
    {
        CEnrollFolderDialog dialog(Context(), nullptr);
        // The minimum hint is the least the layout can shrink to; the preferred size may be larger
        // and is only printed on failure.
        const QSize wanted = dialog.minimumSizeHint();
        QVERIFY2(wanted.width() <= 800 && wanted.height() <= 500,
                 qPrintable(QStringLiteral("%1 x %2, %3 x %4").arg(wanted.width()).arg(wanted.height()).arg(dialog.sizeHint().width()).arg(dialog.sizeHint().height())));
        dialog.show();
        dialog.SetCurrentFolder(MakeFolder(QStringLiteral("shown/one")));
        // Leaves time for the tree to load and for painting before the picture is taken.
        QTest::qWait(50);
        // Saving an image does not create folders, so the target folder is made first.
        QDir().mkpath(QStringLiteral(ORBICA_BINARY_DIR "/screenshots"));
        const int scale = qRound(dialog.devicePixelRatioF());
        QVERIFY(dialog.grab().toImage().save(QStringLiteral(ORBICA_BINARY_DIR "/screenshots/add-folder-dialog%1.png")
                                                 .arg(scale > 1 ? QStringLiteral("@%1x").arg(scale) : QString())));
    }

    void helpersOfTheProgressAndTheEndMessage_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("elapsed");
        // 3661.5 s is rounded to 3662 s, which is 1 h, 1 min and 2 s. 59.499 s in the next row
        // stays at 59, and 25 h wraps to 1 h.
        QTest::newRow("rounded up") << qint64(3661500) << "01:01:02";
        QTest::newRow("rounded down") << qint64(59499) << "00:00:59";
        QTest::newRow("hours modulo 24") << qint64(25LL * 3600 * 1000) << "01:00:00";
    }
    void helpersOfTheProgressAndTheEndMessage()
    {
        QFETCH(qint64, milliseconds);
        // The fixed checks below do not depend on the row and simply repeat for each. UINT64_MAX /
        // 2 loses its half in the integer division, so the share lies just under 50 % and is cut
        // to 49.
        QTEST(FormatElapsed(milliseconds), "elapsed");
        // Percentages of totals beyond 64 bits when multiplied by 100.
        QCOMPARE(ProgressPercent(UINT64_MAX / 2, UINT64_MAX), 49);
        QCOMPARE(ProgressPercent(0, 10), 0);
        // A total of zero, as before the total is known, gives 0 and is not divided by.
        QCOMPARE(ProgressPercent(3, 0), 0);
        // The arguments replace each %s in turn, and %% becomes a single percent sign.
        QCOMPARE(FormatStringArgs(QStringLiteral("%s took %s (100%%)"), {"a", "b"}), QStringLiteral("a took b (100%)"));
    }
};

// Supplies main with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(FolderDialogTest)
#include "FolderDialogTest.moc"
