/*
 * Adds the disc in a drive to the open library: it checks the disc, finds or makes the category,
 * scans into streams under a fresh number, then fills the entry element and saves if asked. Run
 * takes the tray and the library lock and calls AddDisc, which calls ScanDisc; Start does the same
 * on a worker thread. Streams are written before the entry is touched, so a rollback can undo a
 * run that stops early. m_partCount carries the scan's stream count to that rollback and to the
 * entry. The continue flag in m_progress is polled between steps, which is how Cancel reaches a
 * run.
 */
#include "enrol/disc/CDiscEnrolmentRun.h"

#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/NodeLookup.h"
#include "drives/TrayLock.h"
#include "enrol/CCatalogScanner.h"
#include "enrol/EnrolRunSteps.h"
#include "enrol/StreamReplacement.h"
#include "enrol/UserNameCarry.h"
#include "platform/core/ScopeExit.h"
#include "platform/xml/XmlText.h"

#include <algorithm>
#include <mutex>

namespace orbica::enrol {

namespace {


// The size stored in "m" is whole MiB, rounded down: 734003200 bytes give 700, and a disc below 1
// MiB gives 0.
constexpr uint64_t BYTES_PER_MIB = 1024 * 1024;
// Stands for no depth limit. A depthIndex of 0, below 0 or above 255 is turned into this value,
// both for the scan and for the level stored in the entry.
constexpr int ALL_LEVELS = 255;

std::string Trimmed(std::string_view text) { return std::string(xml::TrimXmlSpace(text)); }

bool Continues(const ScanProgress& progress) { return progress.continueScan.load(); }



} // namespace

CDiscEnrolmentRun::CDiscEnrolmentRun(library::CLibraryFile& library, LibraryLock& lock,
                                     drives::CCDDriveManager& drives)
    : m_library(library), m_lock(lock), m_drives(drives)
{
}

CDiscEnrolmentRun::~CDiscEnrolmentRun() { Stop(); }

// A refusal comes back as the return value; failures of the run itself are reported through the
// observer. The request is moved into the worker's function, so the caller need not keep it, but
// the observer is held as a plain pointer and must outlive the run.
Error CDiscEnrolmentRun::Start(DiscEnrolRequest request, IEnrolmentObserver* observer)
{
    if (m_running.load())
        return Error(ErrorCode::InvalidArgument, "a disc is being added");
    // A worker that has ended by itself is still joinable, and assigning a new thread over a
    // joinable one would terminate the program.
    Join();
    // Set before the thread exists, not inside Run, so that a Cancel arriving before the worker
    // gets going is not overwritten.
    m_progress.continueScan.store(true);
    StartRunThread(
        m_worker, m_running,
        [this, request = std::move(request), observer](Error* error) { return Run(request, error, observer); },
        observer, "adding the disc failed");
    return {};
}

// Blocks until the worker has wound up, rollback included. It must not be called from an observer
// callback on the worker, since a thread cannot join itself.
void CDiscEnrolmentRun::Stop()
{
    Cancel();
    Join();
}

void CDiscEnrolmentRun::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

// The order matters: the tray is locked before the disc is compared, and the library lock is taken
// only after that, so reading the disc does not hold up other users of the library. Both are
// released by their destructors, the library first.
EnrolResult CDiscEnrolmentRun::Run(const DiscEnrolRequest& request, Error* error, IEnrolmentObserver* observer)
{
    // Stands in for a null error, so the code below can write to *error without testing it.
    Error local;
    if (!error)
        error = &local;
    if (!m_drives.GetDrive(request.driveIndex)) {
        *error = Error(ErrorCode::NotFound, std::string(NO_DRIVE_MESSAGE));
        return EnrolResult::Failed;
    }
    // Held for the whole run: every way out below unlocks the tray.
    drives::TrayLock tray(m_drives, request.driveIndex);
    // With the tray locked the disc stays: it must be the one shown, or the
    // entry would take one disc's label, kind and tracks and another's files.
    if (request.preview.kind != drives::DISC_UNKNOWN) {
        // The disc is read again here because the preview may be old; the fresh label and drive
        // data are compared with what the user saw. An unknown kind skips this and is refused in
        // AddDisc.
        std::string volumeLabel;
        if (!m_drives.ReadDisc(request.driveIndex, &volumeLabel) ||
            !IsDiscShown(*m_drives.GetDrive(request.driveIndex), volumeLabel, request.preview)) {
            *error = Error(ErrorCode::NotFound, std::string(DISC_CHANGED_MESSAGE));
            return EnrolResult::Failed;
        }
    }
    std::lock_guard<LibraryLock> guard(m_lock);
    ResetProgress(m_progress);
    // A size of zero or less is published as 0, because the conversion to unsigned would turn a
    // negative one into a huge total.
    m_knownTotal.store(request.preview.discBytes > 0 ? static_cast<uint64_t>(request.preview.discBytes) : 0);
    m_observer = observer;
    m_saveFailed = false;
    EnrolResult result = AddDisc(request, error);
    m_observer = nullptr;
    return result;
}

// Depends on m_partCount, which AddDisc zeroes and ScanDisc sets after writing, so it must run
// before another scan changes the count.
void CDiscEnrolmentRun::DestroyNewStreams(const library::CategoryPath& path, uint16_t n)
{
    DestroyRunStreams(m_library.GetStorage(), path, n, m_partCount);
}

// Runs with the tray and the library lock held by Run. All checks that need no change to the
// document come first; from the rollback on, each early return undoes what this run has added.
EnrolResult CDiscEnrolmentRun::AddDisc(const DiscEnrolRequest& request, Error* error)
{
    if (!m_library.IsOpen()) {
        *error = Error(ErrorCode::InvalidArgument, "no library is open");
        return EnrolResult::Failed;
    }
    if (m_library.IsReadOnly()) {
        *error = Error(ErrorCode::AccessDenied, "the library is read-only");
        return EnrolResult::Failed;
    }
    const DiscPreview& disc = request.preview;
    if (disc.kind == drives::DISC_UNKNOWN) {
        *error = Error(ErrorCode::NotFound, "There is no readable disc in the drive.");
        return EnrolResult::Failed;
    }
    CCatalogXmlDoc& doc = m_library.GetCatalogDoc();
    library::CategoryPath path = request.categoryPath;
    pugi::xml_node parent = library::FindCategory(doc, path);
    if (!parent) {
        *error = Error(ErrorCode::NotFound, "the target category does not exist");
        return EnrolResult::Failed;
    }
    pugi::xml_node oldEntry;
    if (request.updateEntry) {
        oldEntry = library::FindDisc(doc, path, *request.updateEntry);
        // Entry number 0 is refused even if a lookup finds something, as 0 means "no number" in
        // this method.
        if (!oldEntry || *request.updateEntry == 0) {
            *error = Error(ErrorCode::NotFound, "the entry to update does not exist");
            return EnrolResult::Failed;
        }
    }

    // Until the entry stands in the document with its streams, every way
    // out takes this run's work away again.
    pugi::xml_node createdCategory, appended;
    // 0 tells the rollback that there are no streams to destroy.
    uint16_t n = 0;
    m_partCount = 0;
    // The lambda captures by reference and so sees the values at the time of the exit: path may by
    // then name the genre category. The entry goes first, then the streams, and the category that
    // holds them last.
    ScopeExit rollback([&] {
        if (appended)
            appended.parent().remove_child(appended);
        if (n != 0)
            DestroyNewStreams(path, n);
        if (createdCategory)
            createdCategory.parent().remove_child(createdCategory);
    });

    // An update skips this: the entry stays in the category where it was found.
    if (request.genreCategory && !oldEntry) {
        const std::string genre = Trimmed(request.genre);
        if (genre.empty()) {
            *error = Error(ErrorCode::InvalidArgument, std::string(MISSING_GENRE_MESSAGE));
            return EnrolResult::Failed;
        }
        // Remembering the last child tells a new category from one that was already there. If
        // "Rock" exists, the last child stays the same, createdCategory stays empty and the
        // rollback leaves the user's category alone.
        const pugi::xml_node lastBefore = parent.last_child();
        if (library::AddCategory(doc, genre, "", &path, error) == 0)
            return EnrolResult::Failed;
        if (parent.last_child() != lastBefore)
            createdCategory = parent.last_child();
        // AddCategory receives the path by pointer, so the parent is looked up again from it; the
        // entry would otherwise land beside the genre category instead of in it.
        parent = library::FindCategory(doc, path);
    }

    // A new number for the scan's streams, also for an update: the old
    // streams stay untouched until the new ones are complete.
    std::string name;
    if (!library::GetContentStreamName(doc, path, &n, &name) || name.empty() || !library::FitsStreamName(name)) {
        // The call may have filled n before the name was rejected; clearing it keeps the rollback
        // from destroying streams under a number this run never used.
        n = 0;
        *error = Error(ErrorCode::InvalidArgument, "no free entry number (or the stream name is too long)");
        return EnrolResult::Failed;
    }
    std::string root;
    if (disc.HasData()) {
        if (!m_drives.MountDisc(request.driveIndex, &root)) {
            const std::string detail = m_drives.GetLastError(request.driveIndex);
            *error = Error(ErrorCode::NotFound,
                           std::string(NOT_MOUNTED_MESSAGE) + (detail.empty() ? "." : ": " + detail));
            return EnrolResult::Failed;
        }
        // The length of root is later used to cut exception paths and to work out their depth, so
        // a trailing slash would shift both.
        root = StripTrailingSlashes(root);
    }
    // Mounting can take a while; a cancel during it ends the run before any stream is made.
    if (!Continues(m_progress))
        return EnrolResult::Cancelled;
    EnrolResult scanned = ScanDisc(request, path, root, n, error);
    // A cancel that arrives after the scan has finished still counts, because nothing of the entry
    // has been written yet.
    if (scanned != EnrolResult::Done || !Continues(m_progress))
        return scanned == EnrolResult::Done ? EnrolResult::Cancelled : scanned;
    // A disc taken out during the walk leaves a tree that only looks
    // complete: the drive must still hold it.
    if (!m_drives.TestUnitReady(request.driveIndex) && !m_drives.TestUnitReady(request.driveIndex)) {
        *error = Error(ErrorCode::NotFound, std::string(DISC_REMOVED_MESSAGE));
        return EnrolResult::Failed;
    }

    const int maximumDepth =
        request.depthIndex <= 0 || request.depthIndex > ALL_LEVELS ? ALL_LEVELS : request.depthIndex;
    // Keeps the stored level between 1 and the limit: a limit of 3 with a deepest level of 5 gives
    // 3, and an audio disc that reports 0 gives 1.
    const int32_t deepest = std::min<int32_t>(maximumDepth, std::max<int32_t>(1, m_progress.deepestLevel.load()));
    pugi::xml_node entry;
    uint16_t entryNumber = n;
    // An updated entry keeps its own number; n only names the new streams until they take the
    // place of the old ones. User names are carried over first, while the old streams still exist.
    if (oldEntry) {
        entryNumber = *request.updateEntry;
        entry = oldEntry;
        storage::Storage storage = m_library.GetStorage();
        const int oldParts = library::GetDiscPartCount(doc, path, entryNumber);
        // The larger count makes the renames cover parts that only the old scan had: 3 old parts
        // and 1 new one give 3, so parts 2 and 3 are dealt with too.
        const int parts = std::max<int>(oldParts, m_partCount);
        // The names the user gave items stay with the items still there.
        if (Error carried = CarryUserNames(storage, path, entryNumber, oldParts, n, m_partCount)) {
            *error = carried;
            return EnrolResult::Failed;
        }
        if (Error failed = ReplaceStreams(storage, library::DiscStreamRenames(
                                                       path, n, path, entryNumber,
                                                       std::min(parts, library::MAX_CONTENT_PARTS), true))) {
            *error = Error(failed.code, "the entry's old streams cannot be replaced: " + failed.message);
            return EnrolResult::Failed;
        }
    } else {
        // Setting appended together with entry lets the rollback remove a half-made element. An
        // updated entry is not put there, so no rollback can delete it.
        entry = appended = parent.append_child(library::ELEMENT_ENTRY);
        if (!entry || !CCatalogXmlDoc::SetAttribute(entry, library::ATTR_NUMBER, static_cast<int64_t>(n))) {
            *error = Error(ErrorCode::OutOfMemory, "the entry element cannot be made");
            return EnrolResult::Failed;
        }
    }

    auto set = [&](const char* element, const std::string& value) {
        doc.SetChildText(entry, ShortNameIndex(element), value, nullptr);
    };
    auto setOrRemove = [&](const char* element, const std::string& value) {
        if (value.empty())
            entry.remove_child(element);
        else
            set(element, value);
    };
    // The user's texts: an empty one leaves what an updated entry holds (a
    // disc read again without CDDB, or a text the dialog does not offer,
    // must not wipe what the user wrote).
    auto setWhenGiven = [&](const char* element, const std::string& value) {
        if (!value.empty())
            set(element, value);
    };
    // A label of spaces alone counts as empty and falls back to the label as read. "k" keeps the
    // read label in either case, so a renamed disc still shows what it was called.
    const std::string label = Trimmed(request.label);
    set("k", disc.labelAsRead);
    set("h", label.empty() ? disc.labelAsRead : label);
    set("l", std::to_string(deepest));
    set("m", std::to_string(static_cast<uint64_t>(std::max<int64_t>(0, disc.discBytes)) / BYTES_PER_MIB));
    set("n", std::to_string(disc.trackCount));
    set("p", std::to_string(disc.kind));
    set("y", std::to_string(m_progress.folders.load()));
    set("z", std::to_string(m_progress.files.load()));
    // Removed when there are no parts, or an updated entry would keep the count of its former
    // scan.
    setOrRemove("x", m_partCount > 0 ? std::to_string(m_partCount) : std::string());
    if (disc.HasAudio()) {
        set("o", std::to_string(disc.playingSeconds));
        setWhenGiven("q", Trimmed(request.artist));
        setWhenGiven("r", Trimmed(request.album));
        setWhenGiven("v", Trimmed(request.genre));
    }
    setWhenGiven("i", Trimmed(request.location));
    setWhenGiven("f", Trimmed(request.comment));
    setWhenGiven("t", Trimmed(request.catalogueNumber));
    setWhenGiven("j", Trimmed(request.year));
    setWhenGiven("s", Trimmed(request.price));

    // The scan settings: replaced as a whole, never appended a second time.
    while (pugi::xml_node old = entry.child("a1"))
        entry.remove_child(old);
    // Only departures from the defaults are stored, so an entry scanned with default options and
    // no exceptions has no "a1" at all.
    if (request.optionBits != DEFAULT_SCAN_OPTIONS || !request.exceptions.empty()) {
        pugi::xml_node settings = entry.append_child("a1");
        if (request.optionBits != DEFAULT_SCAN_OPTIONS)
            doc.SetChildText(settings, ShortNameIndex("a2"), FormatHex(request.optionBits), nullptr);
        for (const SubFolderException& exception : request.exceptions) {
            pugi::xml_node item = settings.append_child("a3");
            const std::string below =
                exception.fullPath.size() > root.size() ? exception.fullPath.substr(root.size()) : std::string();
            // The path is stored relative to the mount point, which may differ next time: with
            // root "/media/cd", "/media/cd/docs" becomes "/docs". A path no longer than root
            // becomes empty.
            doc.SetChildText(item, ShortNameIndex("a4"), below, nullptr);
            doc.SetChildText(item, ShortNameIndex("a5"), FormatHex(exception.optionBits), nullptr);
        }
    }
    // Set before the save, so that after a failed save the caller can still tell which entry is
    // waiting. These are plain members; another thread should read them after joining the worker.
    m_entryNumber = entryNumber;
    m_categoryPath = path;
    // Must come before Save: the entry and its streams now belong together, and a failed save has
    // to leave them standing for a later one.
    rollback.Dismiss();
    if (request.saveLibrary) {
        if (Error saved = m_library.Save()) {
            *error = saved;
            m_saveFailed = true;
            return EnrolResult::Failed;
        }
    }
    return EnrolResult::Done;
}

// Writes the content streams under number n and leaves their removal to AddDisc's rollback. For a
// CD-Extra the tracks and the file tree go into the same scan, tracks first.
EnrolResult CDiscEnrolmentRun::ScanDisc(const DiscEnrolRequest& request, const library::CategoryPath& path,
                                        const std::string& root, uint16_t n, Error* error)
{
    const DiscPreview& disc = request.preview;
    CCatalogScanner scanner(m_library.GetCatalogDoc(), m_library.GetStorage());
    ScanSettings settings;
    settings.Attach(m_progress);
    settings.maximumDepth =
        request.depthIndex <= 0 || request.depthIndex > ALL_LEVELS ? ALL_LEVELS : request.depthIndex;
    settings.optionBits = request.optionBits;
    settings.categoryPath = path;
    settings.entryNumber = n;
    for (const SubFolderException& exception : request.exceptions) {
        settings.exceptions.push_back(exception);
        const int depth = ExceptionDepth(exception.fullPath, root.size());
        // Sets one bit for each depth that has an exception: depth 2 sets 4. The range test is
        // needed because shifting a 32-bit value by a negative count or by 32 or more is
        // undefined.
        if (depth >= 0 && depth < 32)
            settings.depthMask |= 1u << depth;
    }
    scanner.BeginScan(&settings, root, true);
    if (m_observer)
        m_observer->OnScanStarting();
    if (!scanner.BeginXmlOutput(disc.kind, error)) {
        // Keeps the scanner's own message and supplies a general one only if it failed without
        // giving any.
        if (error->ok())
            *error = Error(ErrorCode::IoError, "the content stream cannot be created");
        return EnrolResult::Failed;
    }
    if (disc.HasAudio()) {
        for (const AudioTrackRow& row : disc.tracks) {
            // Leaves the loop instead of returning, so that a cancelled scan still reaches the
            // part count and FinishXmlOutput below.
            if (!Continues(m_progress))
                break;
            scanner.WriteAudioTrack(row.title, row.lengthFrames, Trimmed(row.isrc), Trimmed(row.performer),
                                    Trimmed(row.composer), Trimmed(row.songwriter));
        }
    }
    if (disc.HasData() && Continues(m_progress)) {
        m_progress.text.Set(root);
        if (m_observer)
            m_observer->OnWalkStarting();
        scanner.ScanDiscTree(static_cast<int>(request.optionBits));
    }
    // Taken before the finish, which can fail: the rollback needs the count on that way out and
    // after a cancel as well.
    m_partCount = std::max<int32_t>(0, m_progress.partCount.load());
    if (!scanner.FinishXmlOutput(error))
        return EnrolResult::Failed;
    return Continues(m_progress) ? EnrolResult::Done : EnrolResult::Cancelled;
}

} // namespace orbica::enrol
