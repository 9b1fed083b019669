// Adding the disc in a CD/DVD drive to the open library: the disc's content
// document (the audio tracks of an audio CD, the file tree of a data disc
// walked from its mount point, both for a CD-Extra) and its entry element.
// The add-CD/DVD dialog drives it; orbica-tool runs it on its own thread.
//
// The run holds the drive's tray locked (TrayLock) from its start to its
// end and the library's LibraryLock while it writes, so the autosave skips
// its ticks; the observer must only post.
//
// What a run leaves behind:
//  1. Done: the entry element is complete and last in its category (an
//     updated entry keeps its place and number), its streams carry its
//     names, the library was saved (when asked), and the tray is unlocked.
//  2. Cancelled or Failed (a disc taken out during the scan included): the
//     streams written by this run are destroyed, the library document and
//     an updated entry with its old streams are byte for byte as they were,
//     and the tray is unlocked.
//  3. Failed at the save (saveLibrary; SaveFailed() tells): the entry and
//     its streams stand in the open library, consistent with each other,
//     for a later save.
#pragma once

#include "catalogue/LibraryLock.h"
#include "catalogue/library/CLibraryFile.h"
#include "drives/CCDDriveManager.h"
#include "enrol/CEnrolmentRun.h"
#include "enrol/disc/DiscPreview.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orbica::enrol {

inline constexpr std::string_view NO_DRIVE_MESSAGE = "There is no cd/dvd device installed.";
inline constexpr std::string_view MISSING_GENRE_MESSAGE = "Please specify a category for this disk!";
inline constexpr std::string_view DISC_REMOVED_MESSAGE =
    "The disc was taken out of the drive before it was read to the end; nothing was added.";
inline constexpr std::string_view DISC_CHANGED_MESSAGE =
    "The disc in the drive is not the one shown; nothing was added. Read the drive again before adding the disc.";
inline constexpr std::string_view NOT_MOUNTED_MESSAGE = "The data disc cannot be mounted, so its files cannot be read";

// What the dialog hands to the run when Add is pressed.
struct DiscEnrolRequest {
    int driveIndex = 0;
    DiscPreview preview;                        // the disc as previewed; its rows carry the user's edits
    std::string label;                          // empty: the label as read
    std::string location, comment, catalogueNumber, year, price;
    std::string artist, album, genre;           // audio discs and CD-Extra
    bool genreCategory = false;                 // add into a sub-category named after the genre
    uint32_t optionBits = DEFAULT_SCAN_OPTIONS; // what the data walk reads
    int depthIndex = 0;                         // 0 all levels, else that many
    std::vector<SubFolderException> exceptions; // full paths below the mount point
    library::CategoryPath categoryPath;
    std::optional<uint16_t> updateEntry;        // scan this entry of categoryPath again
    bool saveLibrary = true;
};

class CDiscEnrolmentRun {
public:
    CDiscEnrolmentRun(library::CLibraryFile& library, LibraryLock& lock, drives::CCDDriveManager& drives);
    // Stops and joins a running worker.
    ~CDiscEnrolmentRun();
    CDiscEnrolmentRun(const CDiscEnrolmentRun&) = delete;
    CDiscEnrolmentRun& operator=(const CDiscEnrolmentRun&) = delete;

    // Starts the worker; refused while one runs.
    Error Start(DiscEnrolRequest request, IEnrolmentObserver* observer);
    void Stop();
    void Join();
    bool IsRunning() const { return m_running.load(); }
    void Cancel() { m_progress.continueScan.store(false); }

    // The run on the calling thread; the continue flag is left as it is.
    EnrolResult Run(const DiscEnrolRequest& request, Error* error, IEnrolmentObserver* observer = nullptr);

    const ScanProgress& Progress() const { return m_progress; }
    uint64_t KnownTotal() const { return m_knownTotal.load(); } // disc bytes, the progress counts bytes
    uint16_t EntryNumber() const { return m_entryNumber; }
    // The last run failed only at the library's save (rule 3).
    bool SaveFailed() const { return m_saveFailed; }
    const library::CategoryPath& CategoryPath() const { return m_categoryPath; }

private:
    EnrolResult AddDisc(const DiscEnrolRequest& request, Error* error);
    EnrolResult ScanDisc(const DiscEnrolRequest& request, const library::CategoryPath& path, const std::string& root,
                         uint16_t n, Error* error);
    void DestroyNewStreams(const library::CategoryPath& path, uint16_t n);

    library::CLibraryFile& m_library;
    LibraryLock& m_lock;
    drives::CCDDriveManager& m_drives;
    IEnrolmentObserver* m_observer = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_running{false};
    ScanProgress m_progress;
    std::atomic<uint64_t> m_knownTotal{0};
    uint16_t m_entryNumber = 0;
    library::CategoryPath m_categoryPath;
    bool m_saveFailed = false; // the last run's entry waits for a save
    int32_t m_partCount = 0;
};

} // namespace orbica::enrol
