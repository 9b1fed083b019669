// The add-CD/DVD dialog: the user picks a drive, sees its disc previewed
// (the tracks of an audio disc with their CD-Text or CDDB titles, which can
// be edited; the top level of a data disc), names it, chooses the scan
// options and a CDDB server, and Add puts the disc into the target category
// and ejects it.
//
// Invariants:
//  1. The drive manager is used by one thread at a time: the preview worker
//     or the scan worker, never both (Add waits for a preview; a preview is
//     not started while a scan runs).
//  2. Workers only post to the dialog (queued calls); the dialog never waits
//     on one except to join it in Close, reject and the destructor, after
//     clearing the scan's continue flag.
//  3. The tray lock lives inside the scan run (an RAII guard), so closing
//     the dialog while it runs cancels, joins and thereby unlocks.
//  4. The user-interface thread never waits on the network: a CDDB lookup
//     runs on the preview worker, and joining that worker first sets its
//     cancel flag, which ends a lookup within a tenth of a second. Several
//     matches end the worker; the picker then runs on this thread and a new
//     worker reads the match chosen.
//  5. Results of a preview that was replaced by a newer one (another drive,
//     the same drive read again) are dropped (m_previewGeneration).
//  6. The CDDB online check watches the server typed (none typed: no check);
//     its answers come as queued calls, and stopping it never waits on the
//     network (its name lookup and site request give way to the stop).
#pragma once

#include "drives/CCDDriveManager.h"
#include "drives/cddb/CddbOnlineCheck.h"
#include "enrol/disc/CDiscEnrolmentRun.h"
#include "enrol/disc/DiscFolderListing.h"

#include "enrol/ui/CProgressWindow.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include "enrol/ui/CddbMatch.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orbica::shell {
class CLibraryController;
}

namespace orbica::enrol::ui {

class CEnrollCDDialog : public QDialog {
    Q_OBJECT
public:
    // The setting of the CDDB server typed last (section "FreeDBSelected").
    static constexpr const char* CDDB_SERVER_KEY = "server_url";

    CEnrollCDDialog(shell::CLibraryController& controller, drives::CCDDriveManager& drives,
                    library::CategoryPath target, QWidget* parent = nullptr);
    ~CEnrollCDDialog() override;

    // Receives the private messages that rebuild the library tree and select
    // the target category after a disc was added (none by default).
    void SetMainFrame(QObject* mainFrame) { m_mainFrame = mainFrame; }
    // Update mode: Add reads the disc into entry n of the target category,
    // which keeps its place and number; the entry's label and location are
    // the dialog's to begin with. False (no update mode) when there is no
    // such disc entry.
    bool SetUpdateEntry(uint16_t n);
    // The drive's disc is read again (and previewed) on a worker.
    void SelectDrive(int index);
    // A disc was put into or taken out of device: the drive shown is read
    // again (unless its track texts were edited: then the status says so).
    void MediaChanged(const std::string& device);
    // A double click or Enter on a preview row: a folder of a data disc (or
    // "..") is listed on a worker; other rows open nothing.
    void OpenPreviewRow(QTreeWidgetItem* item);
    const DiscFolderListing& listing() const { return m_listing; }
    // The folder selected in the preview (else the folder shown, when it is
    // not the disc's root) gets options of its own; false when there is none.
    bool AddSubFolderException();
    // The picture stored as the cover of the disc added next (empty: none).
    void SetCoverPicture(const QString& path);
    const QString& coverPicture() const { return m_coverPath; }
    const DiscPreview& Preview() const { return m_preview; }
    bool IsScanning() const { return m_scanRunning; }
    // Whether the CDDB server typed was reached, and the sites it offers.
    bool IsCddbOnline() const { return m_cddbOnline; }
    const std::vector<drives::CddbSite>& CddbSites() const { return m_cddbSiteList; }
    bool IsPreviewing() const { return m_previewThread.joinable(); }

    // Asks the user to choose among several CDDB matches: the index chosen,
    // or a negative value for none (the picker by default; tests replace it).
    using MatchChooser = std::function<int(std::vector<CddbMatch>* matches, QWidget* parent)>;
    void SetMatchChooser(MatchChooser chooser) { m_chooseMatch = std::move(chooser); }
    // The CDDB matches the picker offers for a query's answer.
    static std::vector<CddbMatch> ListedMatches(const std::vector<drives::CddbMatch>& matches);

signals:
    void previewReady();
    // The disc was added as entry n of path (the main window rebuilds its tree).
    void discAdded(const library::CategoryPath& path, uint16_t n);
    void scanEnded(int result, const QString& message);
    // The CDDB server typed was found reachable (with its sites) or not.
    void cddbStateChanged(bool online);

protected:
    void reject() override;
    // Esc never closes the dialog: a key meant for a field or a track's
    // editor must not end a scan or drop the texts typed.
    void keyPressEvent(QKeyEvent* event) override;
    // The progress window's Cancel (WM_STOP_SCAN) stops the scan.
    bool event(QEvent* event) override;

private:
    class Observer;
    void StartPreview(int index);
    void ShowPreview(const DiscPreview& preview, const QString& problem, const DiscFolderListing& listing,
                     unsigned generation);
    void FillPreviewRows();
    void PickCddbMatch(unsigned generation);
    void StopPreview();
    drives::CddbClientSettings CddbSettings() const;
    void Add();
    void ScanEnded(EnrolResult result, const Error& error);
    void StopWorkers();
    // (Re)starts the online check of the server typed.
    void StartOnlineCheck();
    void ShowCddbState(bool online, const std::vector<drives::CddbSite>& sites);
    void ChooseCddbSite(int index);
    // True when no track text was edited, or the user gives the edits up.
    bool MayLeaveEdits();
    // The status line, below what the last disc added said: a disc taken
    // out or put in after an add does not wipe that message.
    void ShowDiscStatus(const QString& text);
    // "LABEL: 12 audio track(s)", "LABEL: data disc".
    static QString DiscSummary(const DiscPreview& preview);
    void ShowProgress();
    void CloseProgress();
    std::vector<AudioTrackRow> EditedRows() const;
    uint32_t OptionBits() const;

    shell::CLibraryController& m_controller;
    drives::CCDDriveManager& m_drives;
    library::CategoryPath m_target;
    DiscPreview m_preview;
    DiscFolderListing m_listing;               // the data disc's folder shown with it
    std::string m_mountRoot;                   // where the data disc of the preview is mounted
    int m_previewDrive = -1;
    std::thread m_previewThread;
    std::atomic<bool> m_cancelLookup {false};   // set: the preview worker's lookup ends soon
    unsigned m_previewGeneration = 0;          // of the preview last started
    std::map<int, DiscPreview> m_cddbKnown;    // by drive: the last preview with CDDB texts
    MatchChooser m_chooseMatch;
    std::unique_ptr<CDiscEnrolmentRun> m_run;
    std::unique_ptr<Observer> m_observer;
    bool m_scanRunning = false;
    QString m_addedMessage;                    // what the last add said, until the user picks a drive
    QObject* m_mainFrame = nullptr;
    QPointer<CProgressWindow> m_progress;      // open while a scan runs
    QTimer m_progressTimer;

    QListWidget* m_driveList = nullptr;
    QTreeWidget* m_previewTree = nullptr;
    QLabel* m_status = nullptr;
    QLineEdit* m_label = nullptr;
    QLineEdit* m_artist = nullptr;
    QLineEdit* m_album = nullptr;
    QLineEdit* m_genre = nullptr;
    QLineEdit* m_year = nullptr;
    QLineEdit* m_location = nullptr;
    QLineEdit* m_comment = nullptr;
    QLineEdit* m_catalogueNumber = nullptr;    // the disc's UPC when it has one
    QLineEdit* m_price = nullptr;
    QLineEdit* m_cddbServer = nullptr;
    QLabel* m_cddbState = nullptr;             // on line / off line
    QComboBox* m_cddbSites = nullptr;          // the sites the server offers
    QComboBox* m_depth = nullptr;              // levels of a data disc walked: 0 all, else that many
    QFormLayout* m_form = nullptr;
    std::unique_ptr<drives::CddbOnlineCheck> m_onlineCheck;
    std::vector<drives::CddbSite> m_cddbSiteList;
    bool m_cddbOnline = false;
    bool m_cddbAnswerTaken = false;            // the first reachable answer was acted on
    std::string m_checkedServer;               // the server the check watches
    QCheckBox* m_genreCategory = nullptr;
    QCheckBox* m_thumbnails = nullptr;
    QCheckBox* m_audioTags = nullptr;
    QCheckBox* m_documents = nullptr;
    QCheckBox* m_archives = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_coverButton = nullptr;
    QPushButton* m_noCoverButton = nullptr;
    QLabel* m_coverLabel = nullptr;
    QString m_coverPath;
    std::optional<uint16_t> m_updateEntry;      // update mode: the entry read again
    std::string m_updateVolume;                 // and the label its disc carried
    std::string m_updateKind, m_updateTracks, m_updateSeconds; // its "p", "n" and "o" as stored
    // Whether the disc shown may be the one the entry was read from: the
    // same label and, where the entry records them, kind, tracks and time.
    bool IsUpdatedEntrysDisc() const;
    class CSubFolderList* m_exceptions = nullptr; // sub-folders of a data disc with options of their own
    QPushButton* m_addException = nullptr;
    QPushButton* m_removeException = nullptr;
};

// Shows the dialog (modal) with the only drive, or the first, selected.
int RunEnrollCDDialog(shell::CLibraryController& controller, drives::CCDDriveManager& drives,
                      library::CategoryPath target, QObject* mainFrame, QWidget* parent);
// Whether entry n of category path was made from a CD/DVD (not a folder).
bool IsDiscEntry(shell::CLibraryController& controller, const library::CategoryPath& path, uint16_t n);
// The dialog in update mode for that entry; false when it is no disc entry.
bool RunUpdateCDDialog(shell::CLibraryController& controller, drives::CCDDriveManager& drives,
                       library::CategoryPath path, uint16_t n, QObject* mainFrame, QWidget* parent);

} // namespace orbica::enrol::ui
