// Enrolling a folder into the open library: counting the folder, scanning
// it into the entry's content streams, and writing the entry element. The
// add-folder dialog drives it; it owns no window.
//
// Start() runs the enrolment on a worker thread of its own; Run() is the
// same work on the calling thread (orbica-tool). The worker holds the
// library's LibraryLock from its start to its end, so the autosave skips
// its ticks meanwhile, and reports to the observer, which must only post
// (never wait on the thread that owns the run).
//
// What a run leaves behind:
//  1. Done: the entry element is complete and last in its category, its
//     streams carry its names, and the library was saved.
//  2. Cancelled or Failed (also when the run throws): the streams written by
//     this run are destroyed; the library document and, for a re-enrolment,
//     the entry and its old streams are as they were. The new streams reach
//     the old entry's names only after a complete, uncancelled scan, and a
//     failed step of that swap leaves the old streams whole.
//  3. Failed at the save (saveLibrary): the entry and its streams stand in
//     the open library, consistent with each other, for a later save.
#pragma once

#include "catalogue/LibraryLock.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "enrol/EnrolOptions.h"
#include "enrol/ScanSettings.h"
#include "platform/core/Error.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orbica::enrol {

// The result codes the worker posts at its end.
enum class EnrolResult : int {
    Done = 1,
    Cancelled = 2,
    Failed = 3,
};

inline constexpr std::string_view MISSING_LABEL_MESSAGE =
    "Please specify a label for this folder to identify it in the library.";
inline constexpr std::string_view COUNTING_TEXT = "Calculating folder statistics...";

// What the dialog hands to the run when Add is pressed.
struct EnrolRequest {
    std::string rootPath;                       // the chosen folder
    std::string label;                          // required
    std::string description;
    std::string typeFilterText;                 // masks joined by ";", used when boxes.filterOn
    EnrolOptionBoxes boxes;                     // the six check boxes
    int depthIndex = 0;                         // 0 all levels, else that many
    library::CategoryPath categoryPath;         // the target category
    uint8_t mediaType = 0;                      // 0: from the folder's drive
    std::vector<SubFolderException> exceptions; // full paths with their bits
    std::optional<uint16_t> reenrolEntry;       // enrol this entry of categoryPath again
    bool saveLibrary = true;                    // save the library when the entry is written
};

// Told by the worker; implementations post and return at once.
class IEnrolmentObserver {
public:
    virtual ~IEnrolmentObserver() = default;
    // Counting begins: the progress window opens.
    virtual void OnScanStarting() {}
    // The counts are final and the walk begins; the entry's new streams
    // exist from here on.
    virtual void OnWalkStarting() {}
    // The run ended; error tells why for Failed.
    virtual void OnScanDone(EnrolResult result, const Error& error) = 0;
};

class CEnrolmentRun {
public:
    CEnrolmentRun(library::CLibraryFile& library, LibraryLock& lock);
    // Stops and joins a running worker.
    ~CEnrolmentRun();
    CEnrolmentRun(const CEnrolmentRun&) = delete;
    CEnrolmentRun& operator=(const CEnrolmentRun&) = delete;

    // Checks the request (a label is required: MISSING_LABEL_MESSAGE) and
    // starts the worker. Refused while a worker runs.
    Error Start(EnrolRequest request, IEnrolmentObserver* observer);
    // Clears the continue flag and waits for the worker.
    void Stop();
    // Waits for the worker without cancelling it.
    void Join();
    bool IsRunning() const { return m_running.load(); }

    // The enrolment on the calling thread, with the lock held. It goes on
    // while the continue flag holds; Start() sets the flag, Run() leaves it
    // as it is, so that a Cancel() before the worker gets going counts.
    EnrolResult Run(const EnrolRequest& request, Error* error, IEnrolmentObserver* observer = nullptr);

    // Read by the dialog's timer while the worker runs.
    const ScanProgress& Progress() const { return m_progress; }
    void Cancel() { m_progress.continueScan.store(false); }
    // Bytes used on the volume when a whole volume is added (the progress
    // counter then counts bytes), else the pre-counted number of files.
    uint64_t KnownTotal() const { return m_knownTotal.load(); }
    bool CountersFinal() const { return m_done.load(); }
    // The entry that was written (valid after Done).
    uint16_t EntryNumber() const { return m_entryNumber; }
    const library::CategoryPath& CategoryPath() const { return m_categoryPath; }

private:
    EnrolResult AddFolderToLibrary(const EnrolRequest& request, Error* error);
    EnrolResult ScanFolder(const EnrolRequest& request, const std::string& root, int maximumDepth,
                           uint8_t mediaType, uint16_t entryNumber, Error* error);
    void DestroyNewStreams(const library::CategoryPath& path, uint16_t n);

    IEnrolmentObserver* m_observer = nullptr; // of the run in progress
    library::CLibraryFile& m_library;
    LibraryLock& m_lock;
    std::thread m_worker;
    std::atomic<bool> m_running{false};
    ScanProgress m_progress;
    std::atomic<uint64_t> m_knownTotal{0};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_filterActive{false};
    uint16_t m_entryNumber = 0;
    library::CategoryPath m_categoryPath;
    int32_t m_partCount = 0;
    uint64_t m_folderBytes = 0; // the volume's used bytes when a whole volume is added
};

} // namespace orbica::enrol
