// The add-folder dialog: the user picks a folder, gives it a label and the
// scan options, and Add enrols it into the open library as an entry of the
// target category; or an entry enrolled earlier is scanned again with its
// stored settings. The scan runs on a worker thread; the dialog shows its
// progress, lets the user cancel it and reports its end to the main window.
//
// Invariants:
//  1. At most one worker exists. It only posts to the dialog (WM_SCAN_STARTING,
//     WM_SCAN_DONE) and to the main window (WM_LIBRARY_MODIFIED); it never
//     waits on the user-interface thread, so the dialog may join it at any
//     time: Close, Cancel, the progress window's cancel and the destructor
//     all clear the continue flag and join before going on.
//  2. While a worker exists, Add is disabled and the folder chooser is
//     locked (the root of a running scan cannot change).
//  3. The dialog writes only the continue flag while the worker runs; the
//     job is a copy taken at Add.
//  4. The option bits are stored (for a new enrolment) when the dialog is
//     closed with Close.
#pragma once

#include "enrol/EnrolSettings.h"
#include "enrol/ui/IFolderEnrolWorker.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <mutex>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTreeView;
class CTreePosition;

namespace orbica {
class CSettingsStore;
}
namespace orbica::shell {
class CLibraryController;
class LanguageResources;
class PrivateMessageEvent;
class CHistoryComboBox;
}

namespace orbica::enrol::ui {

class CProgressWindow;
class CSubFolderList;

// What the dialog works with, owned by the program.
struct EnrolContext {
    shell::CLibraryController* controller = nullptr; // the open library and its lock
    CSettingsStore* settings = nullptr;              // the user's settings
    const shell::LanguageResources* language = nullptr; // numbered strings
    QObject* mainFrame = nullptr;                    // receives the private messages
    const CTreePosition* position = nullptr;         // the tree's selection; null: theCurrentPosition
};

class CEnrollFolderDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids (also the children's object names).
    // True when folder lies below root (at a "/" boundary, not root itself).
    static bool IsSubFolderOf(const QString& root, const QString& folder);

    static constexpr int IDC_LABEL = 662;
    static constexpr int IDC_DESCRIPTION = 618;
    static constexpr int IDC_DEPTH = 658;
    static constexpr int IDC_FILTER_ON = 762;
    static constexpr int IDC_FILTER = 759;
    static constexpr int IDC_EXCLUDE = 792;
    static constexpr int IDC_ARCHIVES = 775;
    static constexpr int IDC_THUMBNAILS = 785;
    static constexpr int IDC_AUDIO = 786;
    static constexpr int IDC_DOCUMENTS = 787;
    static constexpr int IDC_ADD_EXCEPTION = 790;
    static constexpr int IDC_REMOVE_EXCEPTION = 791;
    static constexpr int IDC_ADD = 670;
    static constexpr int IDC_CLOSE = 738;
    static constexpr int IDC_HELP = 764;
    static constexpr int IDC_HEADING = 739;
    static constexpr int IDC_FOLDER_BOX = 1137;  // the chosen folder's path
    static constexpr int IDC_FOLDER_VIEW = 1184; // the folder chooser
    static constexpr int GROUP_EXCEPTIONS = 740;
    static constexpr int GROUP_ENTRY = 760;
    static constexpr int PROGRESS_INTERVAL_MS = 500;
    static constexpr int TYPING_DELAY_MS = 300;

    // reEnrol: the stored settings of the entry to enrol again, or null for a
    // new folder (the record must outlive the dialog).
    CEnrollFolderDialog(const EnrolContext& context, const EnrolSettings* reEnrol, QWidget* parent = nullptr);
    ~CEnrollFolderDialog() override;

    // Makes the worker of each Add; by default the enrolment run over the
    // open library.
    void SetWorkerFactory(FolderEnrolWorkerFactory factory) { m_workerFactory = std::move(factory); }

    // The folder chooser's folder; a change updates label, media type and buttons.
    void SetCurrentFolder(const QString& path);
    QString currentFolder() const { return m_currentFolder; }
    uint8_t mediaType() const { return m_mediaType; }
    bool isScanning() const { return m_worker != nullptr; }
    const library::CategoryPath& targetCategory() const { return m_targetPath; }
    // The stored option bits the check boxes stand for.
    uint32_t StoredOptionBits() const;

    // The last folder chosen in any add-folder dialog of this run.
    static QString LastFolder();

    // Command 670: starts the enrolment of the current folder.
    void OnAdd();
    // Command 738: stores the options, stops the worker and closes.
    void OnCloseButton();
    // WM_STOP_SCAN: stops the worker and removes what it wrote.
    void OnStopScan();

signals:
    // The end of a run was handled (code 1 done, 2 cancelled, 3 failed).
    void scanFinished(int code);

protected:
    bool event(QEvent* event) override;
    void reject() override;
    // True when no entry of the target category has folder as its location,
    // or when the user wants it added once more.
    bool ConfirmFolderNotYetInCategory(const std::string& folder);
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillControls();
    void OnFolderChange();
    void OnFilterCheck();
    void ApplyFilterMasks();
    void OnAddException();
    void OnTimer();
    void OnScanStarting();
    void OnScanDone(int code, qintptr runId);
    void StopWorker();
    void LoadFilterHistory(const QString& text);
    void SaveFilterHistory();
    void LockChooser(bool locked);
    QString Text(int id) const;

    EnrolContext m_context;
    const EnrolSettings* m_reEnrol;
    FolderEnrolWorkerFactory m_workerFactory;

    // Told by one run's worker on its thread; posts to the dialog (with the
    // run's number, so that a late notice of a replaced run is known) and
    // to the main window.
    class ScanObserver : public IEnrolmentObserver {
    public:
        ScanObserver(QObject* dialog, QObject* mainFrame, qintptr runId)
            : m_dialog(dialog), m_mainFrame(mainFrame), m_runId(runId) {}
        void OnScanStarting() override;
        void OnScanDone(EnrolResult result, const Error& error) override;
        Error TakeError();

    private:
        QObject* m_dialog;    // joins the worker before it goes
        QObject* m_mainFrame; // outlives the dialog
        qintptr m_runId;      // the run's number
        std::mutex m_mutex;
        Error m_error;        // the last failure, read by the end handling
    };

    // Controls.
    QTimer m_typingTimer;                 // a typed path is followed after a pause
    QLineEdit* m_folderBox = nullptr;
    QTreeView* m_folderView = nullptr;
    QFileSystemModel* m_folderModel = nullptr;
    QLineEdit* m_label = nullptr;
    QTextEdit* m_description = nullptr;
    QComboBox* m_depth = nullptr;
    QCheckBox* m_filterOn = nullptr;
    shell::CHistoryComboBox* m_filter = nullptr; // history "AddOther" of "TypeFiler"
    QCheckBox* m_exclude = nullptr;
    QCheckBox* m_archives = nullptr;
    QCheckBox* m_thumbnails = nullptr;
    QCheckBox* m_audio = nullptr;
    QCheckBox* m_documents = nullptr;
    CSubFolderList* m_exceptions = nullptr;
    QPushButton* m_addException = nullptr;
    QPushButton* m_removeException = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;

    // State.
    QString m_currentFolder;              // the chosen folder, no trailing "/"
    uint8_t m_mediaType = 0;              // media-type code of its drive kind
    uint32_t m_optionBits = DEFAULT_STORED_OPTIONS; // stored bits the boxes started from
    library::CategoryPath m_targetPath;   // where the entry goes
    EnrolRequest m_request;               // the running job (a copy of the controls)
    std::unique_ptr<ScanObserver> m_observer; // of the last run; outlives its worker
    qintptr m_runId = 0;                  // number of the last run started
    std::unique_ptr<IFolderEnrolWorker> m_worker; // the running or finished worker, joined before it goes
    QPointer<CProgressWindow> m_progress; // open from WM_SCAN_STARTING to the end
    QTimer m_timer;                       // timer 1: progress
    QDateTime m_startTime;
    QDateTime m_endTime;
    bool m_startedOnShow = false;         // a re-enrolment starts once, when first shown
    bool m_startPending = false;          // the next folder change is the one showing made
};

// Runs the dialog modally; the answer of its modal run.
int RunEnrollFolderDialog(const EnrolContext& context, const EnrolSettings* reEnrol, QWidget* parent);

// "%H:%M:%S" of an elapsed time, hours modulo 24, rounded to the second.
QString FormatElapsed(int64_t milliseconds);
// progress * 100 / total, truncated, without overflow; 0 when either is 0.
int ProgressPercent(uint64_t progress, uint64_t total);
// text with each "%s" replaced by the next argument.
QString FormatStringArgs(const QString& text, const QStringList& arguments);

} // namespace orbica::enrol::ui
