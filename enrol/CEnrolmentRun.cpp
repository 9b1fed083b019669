#include "enrol/CEnrolmentRun.h"

#include "OrbicaDecomp/CExtract.h"
#include "catalogue/CatalogShortNames.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/xml/XmlText.h"
#include "enrol/CCatalogScanner.h"
#include "enrol/EnrolRunSteps.h"
#include "enrol/ContentDocument.h"
#include "enrol/FolderMediaType.h"
#include "enrol/StreamReplacement.h"
#include "enrol/UserNameCarry.h"
#include "platform/core/ScopeExit.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <mutex>

namespace orbica::enrol {

namespace {

// Short-name indexes of the entry element's children.
int Index(std::string_view name)
{
    return ShortNameIndex(name);
}

constexpr uint64_t BYTES_PER_MIB = 1024 * 1024;
constexpr int ALL_LEVELS = 255;

// The last component of the folder's path: its title.
std::string FolderTitle(const std::string& root)
{
    size_t slash = root.find_last_of('/');
    return slash == std::string::npos ? root : root.substr(slash + 1);
}

bool Continues(const ScanProgress& progress) { return progress.continueScan.load(); }

// The bytes used on the file system when root is the top of one (a whole
// drive is being added), else 0.
uint64_t UsedBytesOfWholeVolume(const std::string& root)
{
    struct stat self {}, parent {};
    if (stat(root.c_str(), &self) != 0 || stat((root + "/..").c_str(), &parent) != 0)
        return 0;
    bool top = self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
    struct statvfs volume {};
    if (!top || statvfs(root.c_str(), &volume) != 0 || volume.f_blocks < volume.f_bfree)
        return 0;
    return static_cast<uint64_t>(volume.f_blocks - volume.f_bfree) * volume.f_frsize;
}

} // namespace

CEnrolmentRun::CEnrolmentRun(library::CLibraryFile& library, LibraryLock& lock) : m_library(library), m_lock(lock) {}

CEnrolmentRun::~CEnrolmentRun() { Stop(); }

Error CEnrolmentRun::Start(EnrolRequest request, IEnrolmentObserver* observer)
{
    if (m_running.load())
        return Error(ErrorCode::InvalidArgument, "an enrolment is running");
    Join(); // the thread of an earlier run has ended
    if (std::string_view(xml::TrimXmlSpace(request.label)).empty())
        return Error(ErrorCode::InvalidArgument, std::string(MISSING_LABEL_MESSAGE));
    m_progress.continueScan.store(true);
    StartRunThread(
        m_worker, m_running,
        [this, request = std::move(request), observer](Error* error) { return Run(request, error, observer); },
        observer, "the enrolment run failed");
    return {};
}

void CEnrolmentRun::Stop()
{
    Cancel();
    Join();
}

void CEnrolmentRun::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

EnrolResult CEnrolmentRun::Run(const EnrolRequest& request, Error* error, IEnrolmentObserver* observer)
{
    Error local;
    if (!error)
        error = &local;
    if (std::string_view(xml::TrimXmlSpace(request.label)).empty()) {
        *error = Error(ErrorCode::InvalidArgument, std::string(MISSING_LABEL_MESSAGE));
        return EnrolResult::Failed;
    }
    std::lock_guard<LibraryLock> guard(m_lock);
    ResetProgress(m_progress);
    m_knownTotal.store(0);
    m_done.store(false);
    m_filterActive.store(false);
    m_observer = observer;
    EnrolResult result = AddFolderToLibrary(request, error);
    m_observer = nullptr;
    m_done.store(true);
    return result;
}

void CEnrolmentRun::DestroyNewStreams(const library::CategoryPath& path, uint16_t n)
{
    DestroyRunStreams(m_library.GetStorage(), path, n, m_partCount);
}

EnrolResult CEnrolmentRun::AddFolderToLibrary(const EnrolRequest& request, Error* error)
{
    if (!m_library.IsOpen()) {
        *error = Error(ErrorCode::InvalidArgument, "no library is open");
        return EnrolResult::Failed;
    }
    if (m_library.IsReadOnly()) {
        *error = Error(ErrorCode::AccessDenied, "the library is read-only");
        return EnrolResult::Failed;
    }
    CCatalogXmlDoc& doc = m_library.GetCatalogDoc();
    const library::CategoryPath& path = request.categoryPath;
    pugi::xml_node category = library::FindCategory(doc, path);
    if (!category) {
        *error = Error(ErrorCode::NotFound, "the target category does not exist");
        return EnrolResult::Failed;
    }
    pugi::xml_node oldEntry;
    if (request.reenrolEntry) {
        oldEntry = library::FindDisc(doc, path, *request.reenrolEntry);
        if (!oldEntry || *request.reenrolEntry == 0) {
            *error = Error(ErrorCode::NotFound, "the entry to enrol again does not exist");
            return EnrolResult::Failed;
        }
    }

    // A new number for the scan's streams, also when enrolling again: the old
    // streams stay untouched until the new ones are complete.
    uint16_t n = 0;
    std::string name;
    if (!library::GetContentStreamName(doc, path, &n, &name) || name.empty() || !library::FitsStreamName(name)) {
        *error = Error(ErrorCode::InvalidArgument, "no free entry number (or the stream name is too long)");
        return EnrolResult::Failed;
    }
    std::string root = StripTrailingSlashes(request.rootPath);
    int maximumDepth = request.depthIndex <= 0 || request.depthIndex > ALL_LEVELS ? ALL_LEVELS : request.depthIndex;
    m_partCount = 0;
    m_folderBytes = 0;
    if (!Continues(m_progress))
        return EnrolResult::Cancelled;
    uint8_t mediaType = request.mediaType != 0 ? request.mediaType : GetFolderMediaType(root);
    m_knownTotal.store(UsedBytesOfWholeVolume(root));
    // Until the entry stands in the document with its streams, every way
    // out (a failure, a cancel, an exception) takes this run's work away.
    pugi::xml_node appended;
    ScopeExit rollback([&] {
        if (appended)
            category.remove_child(appended);
        DestroyNewStreams(path, n);
    });
    EnrolResult scanned = ScanFolder(request, root, maximumDepth, mediaType, n, error);
    if (scanned != EnrolResult::Done || !Continues(m_progress))
        return scanned == EnrolResult::Done ? EnrolResult::Cancelled : scanned;

    int32_t deepest = std::max<int32_t>(1, m_progress.deepestLevel.load());
    int32_t depthStored = std::min<int32_t>(maximumDepth, deepest);
    uint64_t folderBytes = m_folderBytes != 0 ? m_folderBytes : m_progress.byteTotal.load();
    uint64_t mebibytes = std::max<uint64_t>(1, folderBytes / BYTES_PER_MIB);

    // Build the element first: nothing of the library changes before the
    // scan is complete and the element is whole.
    pugi::xml_node entry;
    uint16_t entryNumber = n;
    if (oldEntry) {
        entryNumber = *request.reenrolEntry;
        entry = oldEntry;
    } else {
        entry = appended = category.append_child(library::ELEMENT_ENTRY);
        if (!entry || !CCatalogXmlDoc::SetAttribute(entry, library::ATTR_NUMBER, static_cast<int64_t>(n))) {
            *error = Error(ErrorCode::OutOfMemory, "the entry element cannot be made");
            return EnrolResult::Failed;
        }
    }
    if (oldEntry) {
        // The old entry's streams give way to the new ones (also those the
        // new scan did not write, and parts beyond the new count). A step
        // that fails leaves the old streams as they were.
        storage::Storage storage = m_library.GetStorage();
        int oldParts = library::GetDiscPartCount(doc, path, entryNumber);
        int parts = std::max<int>(oldParts, m_partCount);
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
    }

    const std::string folderTitle = FolderTitle(root);
    if (!folderTitle.empty())
        doc.SetChildText(entry, Index("k"), folderTitle, nullptr);
    doc.SetChildText(entry, Index("h"), std::string(xml::TrimXmlSpace(request.label)), nullptr);
    doc.SetChildText(entry, Index("l"), std::to_string(depthStored), nullptr);
    doc.SetChildText(entry, Index("m"), std::to_string(mebibytes), nullptr);
    doc.SetChildText(entry, Index("p"), std::to_string(mediaType), nullptr);
    doc.SetChildText(entry, Index("y"), std::to_string(m_progress.folders.load()), nullptr);
    doc.SetChildText(entry, Index("z"), std::to_string(m_progress.files.load()), nullptr);
    doc.SetChildText(entry, Index("i"), root, nullptr);
    std::string description(xml::TrimXmlSpace(request.description));
    if (!description.empty())
        doc.SetChildText(entry, Index("f"), description, nullptr);
    std::string filterText =
        request.boxes.filterOn ? std::string(xml::TrimXmlSpace(request.typeFilterText)) : std::string();
    if (m_filterActive.load())
        doc.SetChildText(entry, Index("w"), filterText, nullptr);
    else
        entry.remove_child("w"); // a filter of an earlier enrolment no longer holds
    if (m_partCount > 0)
        doc.SetChildText(entry, Index("x"), std::to_string(m_partCount), nullptr);
    else
        entry.remove_child("x"); // the old parts are gone

    // The scan settings: replaced as a whole, never appended a second time.
    while (pugi::xml_node old = entry.child("a1"))
        entry.remove_child(old);
    uint32_t scanBits = ScanBitsFromBoxes(request.boxes);
    if (scanBits != DEFAULT_SCAN_OPTIONS || !request.exceptions.empty()) {
        pugi::xml_node settings = entry.append_child("a1");
        if (scanBits != DEFAULT_SCAN_OPTIONS)
            doc.SetChildText(settings, Index("a2"), FormatHex(EncodeOptionBits(request.boxes)), nullptr);
        for (const SubFolderException& exception : request.exceptions) {
            pugi::xml_node item = settings.append_child("a3");
            std::string below = exception.fullPath.size() > root.size() ? exception.fullPath.substr(root.size())
                                                                          : std::string();
            doc.SetChildText(item, Index("a4"), below, nullptr);
            doc.SetChildText(item, Index("a5"), FormatHex(exception.optionBits), nullptr);
        }
    }
    // A re-enrolled entry moves to the end of its category, as a new one stands.
    if (oldEntry)
        category.append_move(entry);
    m_entryNumber = entryNumber;
    m_categoryPath = path;
    // The entry and its streams agree from here on: a failed save leaves
    // both for the next save to write.
    rollback.Dismiss();
    if (request.saveLibrary) {
        if (Error saved = m_library.Save()) {
            *error = saved;
            return EnrolResult::Failed;
        }
    }
    return EnrolResult::Done;
}

EnrolResult CEnrolmentRun::ScanFolder(const EnrolRequest& request, const std::string& root, int maximumDepth,
                                      uint8_t mediaType, uint16_t entryNumber, Error* error)
{
    CCatalogScanner scanner(m_library.GetCatalogDoc(), m_library.GetStorage());
    ScanSettings settings;
    settings.Attach(m_progress);
    settings.maximumDepth = maximumDepth;
    settings.optionBits = DEFAULT_SCAN_OPTIONS;
    settings.categoryPath = request.categoryPath;
    settings.entryNumber = entryNumber;
    settings.exclude = request.boxes.filterOn && request.boxes.exclude;
    for (const SubFolderException& exception : request.exceptions) {
        settings.exceptions.push_back(exception);
        int depth = ExceptionDepth(exception.fullPath, root.size());
        if (depth >= 0 && depth < 32)
            settings.depthMask |= 1u << depth;
    }
    uint32_t scanBits = ScanBitsFromBoxes(request.boxes);
    bool countBytes = m_knownTotal.load() != 0;
    scanner.BeginScan(&settings, root, countBytes);
    if (m_observer)
        m_observer->OnScanStarting();
    m_progress.text.Set(std::string(COUNTING_TEXT));

    std::vector<std::string> masks;
    if (request.boxes.filterOn)
        CExtract::GetListBySeperator(request.typeFilterText, ";", &masks);
    bool counted = false;
    if (CCatalogScanner::IsTypeFilterActive(masks) && scanner.SetTypeMasks(masks)) {
        m_filterActive.store(true);
        if (m_knownTotal.load() == 0) {
            uint64_t direct =
                scanner.CountMatchingFiles(root, &m_progress.folders, &m_progress.files, &m_progress.continueScan);
            m_progress.files.fetch_add(direct);
            m_knownTotal.store(m_progress.files.load());
            counted = true;
        }
    } else if (m_knownTotal.load() == 0) {
        CountFolderTree(root, &m_progress.folders, &m_progress.files, &m_progress.continueScan);
        m_knownTotal.store(m_progress.files.load());
        counted = true;
    } else if (maximumDepth == ALL_LEVELS) {
        // A whole volume: its size is what it uses; progress runs in bytes.
        m_folderBytes = m_knownTotal.load();
    }
    if (!Continues(m_progress))
        return EnrolResult::Cancelled;
    if (counted) {
        m_done.store(true);
        settings.fileCounter = nullptr;
        settings.folderCounter = nullptr;
    }
    if (!scanner.BeginXmlOutput(mediaType, error)) {
        if (error->ok())
            *error = Error(ErrorCode::IoError, "the content stream cannot be created");
        return EnrolResult::Failed;
    }
    m_progress.text.Set(root);
    if (m_observer)
        m_observer->OnWalkStarting();
    scanner.ScanFolderTree(static_cast<int>(scanBits));
    m_partCount = std::max<int32_t>(0, m_progress.partCount.load());
    if (!scanner.FinishXmlOutput(error))
        return EnrolResult::Failed;
    return Continues(m_progress) ? EnrolResult::Done : EnrolResult::Cancelled;
}

} // namespace orbica::enrol
