/*
 * Writes an entry's content document while walking a folder tree, with one XML writer whose target
 * changes during the walk. ScanFolder gives each folder it lists a string buffer, WriteListedItem
 * fills it and recurses into sub-folders, and EmitFolder moves the finished text into the parent's
 * buffer, a part stream or the main stream. Text that is already XML bypasses the writer through
 * CopyRaw, and SetOutput flushes the writer before the target changes, so both kinds of bytes stay
 * in order. The first failure is kept in m_failure, stops the walk and makes FinishXmlOutput drop
 * the main stream.
 */
#include "enrol/CCatalogScanner.h"

#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "enrol/ContentDocument.h"
#include "enrol/FolderListing.h"
#include "platform/regexp/WildcardMask.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace orbica::enrol {

namespace {

constexpr std::string_view DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view ROOT_END = "</a1>";
// The writer's outer frame (invariant 2): never reaches any output.
constexpr std::string_view FRAME_ELEMENT = "a1";

// The document's real root is plain text, not an element on the writer's stack; ROOT_END is its
// counterpart and has to follow it in the main stream and in each part.
std::string RootStart(int mediaCode)
{
    return std::string(DECLARATION) + "<a1 xmlns=\"" + std::string(CONTENT_NAMESPACE) + "\" i=\"" +
           std::to_string(mediaCode) + "\">";
}

void Add(std::atomic<uint64_t>* counter, uint64_t value)
{
    // The addition is atomic but orders no other memory, so a reader can't infer from a count that
    // anything else has been written.
    if (counter)
        counter->fetch_add(value, std::memory_order_relaxed);
}

bool Continues(const std::atomic<bool>* flag) { return !flag || flag->load(std::memory_order_relaxed); }

// Nesting beyond this is not counted: the walk does not list it either, and
// the entry's counts are these when the walk is pre-counted.
constexpr int MAX_COUNT_DEPTH = CCatalogScanner::MAX_WALK_DEPTH;

std::string StripTrailingSlashes(std::string path)
{
    // The size test keeps "/" itself: "/music//" becomes "/music", while "/" stays as it is.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

// Where the writer's bytes go: a folder's buffer or a stream.
struct CCatalogScanner::Output {
    // At most one of the two is set wherever an Output is built; with neither, Sink drops the
    // bytes.
    std::string* text = nullptr;
    storage::ByteStream* stream = nullptr;
};

class CCatalogScanner::Sink final : public xml::XmlByteSink {
public:
    Output* target = nullptr; // null: bytes are dropped
    Error error;              // the first stream failure

    bool write(std::string_view bytes) override
    {
        if (!target)
            return true;
        if (target->text) {
            target->text->append(bytes);
            return true;
        }
        if (target->stream) {
            Error failure = target->stream->write(bytes);
            // Later failures leave the first error in place; the false result tells the caller
            // that this write failed.
            if (failure && error.ok())
                error = failure;
            return failure.ok();
        }
        return true;
    }
};

CCatalogScanner::CCatalogScanner(const CCatalogXmlDoc& doc, storage::Storage storage)
    : m_doc(doc), m_storage(std::move(storage)), m_mainOutput(std::make_unique<Output>())
{
}

CCatalogScanner::~CCatalogScanner()
{
    // Members are destroyed in reverse order of declaration, so the main output is gone before the
    // writer is. With a null target, whatever the writer still sends while it is destroyed touches
    // no output.
    if (m_writer)
        m_sink->target = nullptr; // the frame is never closed into an output
}

void CCatalogScanner::BeginScan(ScanSettings* settings, const std::string& rootPath, bool countBytes)
{
    m_countBytes = countBytes;
    // The filter stays off until SetTypeMasks turns it on, so that call has to come after this
    // one.
    m_filterActive = false;
    m_partCounter = 0;
    m_folderNames.clear();
    m_parts.clear();
    m_settings = settings;
    if (m_settings->progressText)
        m_settings->progressText->Set({});
    if (m_settings->partCount)
        m_settings->partCount->store(0);
    m_rootPath = StripTrailingSlashes(rootPath);
    m_scratch.assign(SCRATCH_BYTES, 0);
    m_failure = {};
}

bool CCatalogScanner::IsTypeFilterActive(const std::vector<std::string>& masks)
{
    if (masks.empty())
        return false;
    // One catch-all mask outweighs the others: "*.jpg" together with "*" gives false, as an empty
    // list does.
    for (const std::string& mask : masks)
        if (mask == "*" || mask == "*.*")
            return false;
    return true;
}

bool CCatalogScanner::SetTypeMasks(const std::vector<std::string>& masks)
{
    m_filterActive = CompileMasks(masks, m_masks);
    return m_filterActive;
}

bool CCatalogScanner::KeepFile(const std::string& name) const
{
    if (!m_filterActive)
        return true;
    // With exclude set the masks name what to leave out: a matching name is dropped and one that
    // matches none is kept. Once the filter is on, this needs the settings from BeginScan.
    bool matches = m_masks.Match(name);
    return m_settings->exclude ? !matches : matches;
}

bool CCatalogScanner::ShouldContinue() const
{
    // Settings are null until BeginScan. Without a flag the scan can't be cancelled, but it still
    // stops on a failure.
    return m_failure.ok() && Continues(m_settings ? m_settings->continueFlag : nullptr);
}

uint64_t CCatalogScanner::CountMatchingFiles(const std::string& path, std::atomic<uint64_t>* folders,
                                             std::atomic<uint64_t>* files, const std::atomic<bool>* continueFlag)
{
    // Each call returns the kept files directly in its folder, and the calling level adds that
    // number to files and 1 to folders. With two kept files in the root and a folder A that holds
    // just a folder B with five, the result is 2, folders grows by 1 for B and files by 5; A adds
    // nothing for itself.
    struct Counter {
        CCatalogScanner& scanner;
        std::atomic<uint64_t>* folders;
        std::atomic<uint64_t>* files;
        const std::atomic<bool>* continueFlag;
        uint64_t Count(int fd, int depth = 1)
        {
            FolderListing listing(fd);
            // A folder that cannot be opened counts as empty here; it is the walk that reports it.
            if (!listing.isOpen())
                return 0;
            uint64_t kept = 0;
            DirectoryEntry entry;
            bool skip = false;
            while (Continues(continueFlag) && listing.Next(&entry, &skip, true)) {
                if (skip)
                    continue;
                if (!entry.isDirectory) {
                    if (scanner.KeepFile(entry.name))
                        ++kept;
                    continue;
                }
                // A folder at the limit is still counted by its own files; its sub-folders, one
                // level deeper, are not opened.
                if (depth >= MAX_COUNT_DEPTH)
                    continue;
                uint64_t below = Count(OpenSubFolder(listing.fd(), entry.name), depth + 1);
                if (below != 0) {
                    Add(folders, 1);
                    Add(files, below);
                }
            }
            return kept;
        }
    };
    Counter counter{*this, folders, files, continueFlag};
    return counter.Count(OpenRootFolder(StripTrailingSlashes(path)));
}

void CCatalogScanner::Fail(Error error)
{
    // The first failure is kept, because later ones may merely follow from it and would hide the
    // cause.
    if (m_failure.ok())
        m_failure = std::move(error);
}

void CCatalogScanner::SetOutput(Output* output)
{
    // What the writer holds belongs to the current target: hand it over
    // only when the target changes.
    if (m_sink->target == output)
        return;
    // The flush has to come first: after the assignment the held bytes would land in the new
    // target.
    m_writer->flush();
    m_sink->target = output;
}

// For text that is already markup, such as a folder's finished buffer, whose angle brackets the
// writer would escape. The parameter has to stay a reference: EmitFolder passes the very buffer
// that SetOutput may still flush into, and the copy then includes those last bytes.
void CCatalogScanner::CopyRaw(const std::string& bytes, Output* output)
{
    SetOutput(output);
    m_writer->flush(); // the bytes go behind what the writer holds
    if (!m_sink->write(bytes))
        Fail(m_sink->error);
}

void CCatalogScanner::Element(std::string_view name, std::string_view text) { m_writer->typedElement(name, text); }

void CCatalogScanner::TextElement(std::string_view name, const std::string& text)
{
    if (!text.empty())
        m_writer->typedElement(name, text);
}

bool CCatalogScanner::BeginXmlOutput(int mediaCode, Error* error)
{
    // Cleared first, so that after a failed start FinishXmlOutput finds no stream and reports that
    // nothing was begun.
    m_mainStream.reset();
    m_mainStreamName.clear();
    std::string name;
    if (!library::GetContentStreamName(m_doc, m_settings->categoryPath, &m_settings->entryNumber, &name) ||
        !library::FitsStreamName(name)) {
        if (error)
            *error = Error(ErrorCode::NotFound, "no content stream name for the entry");
        return false;
    }
    Error created;
    m_mainStream = m_storage.createStream(name, &created);
    if (!m_mainStream) {
        if (error)
            *error = created;
        return false;
    }
    // Kept for FinishXmlOutput, which destroys the stream by this name after a failure.
    m_mainStreamName = name;
    m_mainOutput->stream = m_mainStream.get();

    m_sink = std::make_unique<Sink>();
    xml::XmlWriter::Options options;
    options.declaration = false;
    m_writer = std::make_unique<xml::XmlWriter>(*m_sink, options);
    // Gives the writer one open parent, under which file and folder elements can follow each other
    // as siblings for the whole scan.
    m_writer->startElement(FRAME_ELEMENT);
    m_writer->characters(" "); // closes the frame's start tag into no output
    SetOutput(nullptr);
    // The flush inside runs while the target is still null, so the frame's start tag is dropped
    // and the document opens with the declaration.
    CopyRaw(RootStart(mediaCode), m_mainOutput.get());
    return m_failure.ok();
}

void CCatalogScanner::WriteAudioTrack(const std::string& title, uint32_t lengthFrames, const std::string& isrc,
                                      const std::string& performer, const std::string& composer,
                                      const std::string& songwriter)
{
    if (!m_writer)
        return;
    // Tracks go directly to the main stream, while the root folder's contents wait in a buffer
    // until the walk ends; so the tracks stand before them.
    SetOutput(m_mainOutput.get());
    m_writer->startElement(content::FILE);
    Element(content::NAME, title);
    Element("f", "cda");
    Element(content::SIZE, std::to_string(lengthFrames));
    TextElement("g", isrc);
    TextElement("j", performer);
    TextElement("k", composer);
    TextElement("l", songwriter);
    m_writer->endElement(content::FILE);
    SetOutput(m_mainOutput.get());
}

uint32_t CCatalogScanner::BitsForFolder(const std::string& fullPath, int depth, uint32_t bits) const
{
    // The depth is that of the containing folder, 1 for folders in the root, and a clear bit in
    // depthMask spares the path comparisons for that level. The range check comes first because
    // shifting a 32-bit value by 32 or more is undefined.
    if (depth < 0 || depth >= 32 || !(m_settings->depthMask & (1u << depth)))
        return bits;
    for (const SubFolderException& exception : m_settings->exceptions) {
        if (exception.fullPath != fullPath)
            continue;
        constexpr uint32_t OWN = OPTION_THUMBNAILS | OPTION_ARCHIVES | OPTION_SUBFOLDERS;
        // The exception replaces thumbnails, archives and sub-folders, whether it sets or clears
        // them; audio and documents stay as inherited. With thumbnails and audio inherited and an
        // exception of archives alone, the result is archives and audio.
        return (exception.optionBits & OWN) | (bits & (OPTION_AUDIO | OPTION_DOCUMENTS));
    }
    return bits;
}

uint64_t CCatalogScanner::ScanFolderTree(int depthOneBits)
{
    if (!m_writer)
        return 0;
    // Pictures are read ahead on a few threads, but not from a disc, whose
    // drive would seek between them.
    const unsigned threads = std::min(MAX_PREFETCH_THREADS, std::max(1u, std::thread::hardware_concurrency()) - 1);
    // One core is left to the walk: an unknown (0) or single core gives 0 threads and no
    // read-ahead, two cores give 1, and eight give the limit of 3.
    if (!m_discWalk && threads > 0) {
        m_prefetch = std::make_unique<PicturePrefetch>(threads);
        if (!m_prefetch->HasWorkers())
            m_prefetch.reset();
    }
    int fd = OpenRootFolder(m_rootPath);
    uint64_t written = ScanFolder(m_rootPath, fd, 1, depthOneBits, nullptr, nullptr);
    m_prefetch.reset();
    return written;
}

uint64_t CCatalogScanner::ScanDiscTree(int depthOneBits)
{
    // The filter is suspended, not discarded: masks compiled earlier apply again after the disc
    // walk.
    bool filter = m_filterActive;
    m_filterActive = false;
    m_discWalk = true;
    uint64_t written = ScanFolderTree(depthOneBits);
    m_discWalk = false;
    m_filterActive = filter;
    return written;
}

uint64_t CCatalogScanner::ScanFolder(const std::string& path, int folderFd, int depth, uint32_t bits,
                                     const DirectoryEntry* entry, Output* parent)
{
    FolderListing listing(folderFd);
    std::string contents;
    Output own{&contents, nullptr};
    if (m_settings->progressText) {
        std::string below = path.size() > m_rootPath.size() ? path.substr(m_rootPath.size() + 1) : std::string();
        m_settings->progressText->Set(m_rootPath + "\n" + below);
    }
    // From here the writer fills contents. The early returns below go back to the parent's output
    // first, because own ends with this call and the sink must not keep pointing at it.
    SetOutput(&own);
    if (!ShouldContinue()) {
        SetOutput(parent);
        return 0;
    }
    std::atomic<int32_t>* deepest = m_settings->deepestLevel;
    // The root has no entry and is listed whatever the limits are. This test precedes the one for
    // an open listing because WriteListedItem passes -1 for a folder beyond the limits, which must
    // not count as unreadable.
    if ((depth > m_settings->maximumDepth || depth > MAX_WALK_DEPTH) && entry) {
        if (deepest && depth > m_settings->maximumDepth)
            deepest->store(m_settings->maximumDepth);
        else
            Add(m_settings->tooDeepFolders, 1); // the user asked for more levels than a document holds
        return WriteFolderWithoutContents(*entry, parent);
    }
    if (!listing.isOpen()) {
        // When a folder at level 4 cannot be listed, level 3 is the deepest one recorded for it.
        if (deepest && deepest->load() < depth - 1)
            deepest->store(depth - 1);
        SetOutput(parent);
        if (!entry) { // an unreadable root would make an empty entry look complete
            Fail(Error::FromErrno(listing.openError(), "listing " + path));
            return 0;
        }
        Add(m_settings->unreadableFolders, 1);
        return WriteFolderWithoutContents(*entry, parent);
    }
    if (deepest && deepest->load() < depth)
        deepest->store(depth);

    uint64_t pending = 0;
    // The listing goes in stretches, so that the stretch's pictures are read
    // ahead while its elements are written; every job naming this folder
    // ends before the folder closes, however the walk leaves it.
    struct DrainOnExit {
        PicturePrefetch* prefetch;
        // Taken before this folder queues anything, so it marks where the folder's own jobs begin.
        size_t firstTicket;
        // Runs before the listing's destructor, since drain is declared after listing; in the
        // other order a helper could still be using a closed descriptor.
        ~DrainOnExit()
        {
            if (prefetch)
                prefetch->Drain(firstTicket);
        }
    } drain{m_prefetch.get(), m_prefetch ? m_prefetch->NextTicket() : 0};
    std::vector<DirectoryEntry> stretch;
    std::vector<size_t> tickets;
    DirectoryEntry listed;
    bool skip = false, more = true;
    while (more && ShouldContinue()) {
        stretch.clear();
        // The size test comes before Next, or a full stretch would fetch an entry and lose it. A
        // folder of 150 entries goes in stretches of 64, 64 and 22; with exactly 64, a second,
        // empty stretch ends the loop. Skipped entries take no place in the stretch.
        while (stretch.size() < LISTING_STRETCH && ShouldContinue() && (more = listing.Next(&listed, &skip)))
            if (!skip)
                stretch.push_back(listed);
        QueuePictures(stretch, listing.fd(), bits, &tickets);
        for (size_t index = 0; index < stretch.size() && ShouldContinue(); ++index)
            pending += WriteListedItem(stretch[index], tickets[index], path, listing.fd(), depth, bits, own);
    }
    return EmitFolder(entry, pending, contents, parent);
}

void CCatalogScanner::QueuePictures(const std::vector<DirectoryEntry>& stretch, int folderFd, uint32_t bits,
                                    std::vector<size_t>* tickets)
{
    // Filled even when there are no helpers, because ScanFolder looks up a ticket for each item of
    // the stretch.
    tickets->assign(stretch.size(), NO_TICKET);
    if (!m_prefetch)
        return;
    for (size_t index = 0; index < stretch.size(); ++index) {
        const DirectoryEntry& item = stretch[index];
        // The filter is asked here as in WriteListedItem, so no picture is decoded for a file that
        // will not be written.
        if (item.isDirectory || !KeepFile(item.name))
            continue;
        // A header alone takes a few microseconds, less than handing it to
        // another thread; a thumbnail's decoding is worth it.
        if (PictureReadingOf(item, bits) == PictureReading::WithThumbnail)
            (*tickets)[index] = m_prefetch->Submit(folderFd, item.name, true);
    }
}

uint64_t CCatalogScanner::WriteListedItem(const DirectoryEntry& item, size_t ticket, const std::string& path,
                                          int folderFd, int depth, uint32_t bits, Output& own)
{
    uint64_t pending = 0;
    if (!item.isDirectory) {
        // Byte progress includes files the filter drops; progress by number, further down, counts
        // just the kept ones.
        if (m_countBytes)
            Add(m_settings->progressCounter, item.size);
        if (!KeepFile(item.name))
            return 0;
        if (!m_countBytes)
            Add(m_settings->progressCounter, 1);
        Add(m_settings->fileCounter, 1);
        ++pending;
        SetOutput(&own);
        m_writer->startElement(content::FILE);
        // The depth with the file's own element open. It has to be the same after a throw, or the
        // endElement below would close some inner element instead.
        size_t depthBefore = m_writer->depth();
        m_filePath.assign(path);
        if (m_filePath.empty() || m_filePath.back() != '/') // the top of "/" ends in one already
            m_filePath.push_back('/');
        m_filePath.append(item.name);
        m_folderFd = folderFd;
        m_pictureTicket = ticket;
        try {
            WriteFileEntry(item, m_filePath, depth, bits);
        } catch (...) {
            // Whole elements only reach the writer, so a throw leaves it
            // between elements; anything else is a broken scan.
            if (m_writer->depth() != depthBefore)
                Fail(Error(ErrorCode::Corrupt, "a file reading left an element open: " + path));
        }
        // Descriptor and ticket belong to this file alone; left in place, they would tie a later
        // reading to the wrong folder or picture.
        m_folderFd = AT_FDCWD;
        DropPictureTicket();
        SetOutput(&own);
        Add(m_settings->byteTotal, item.size);
        m_writer->endElement(content::FILE);
        return pending;
    }
    if (depth == 1 && item.hidden && !m_discWalk)
        return 0;
    // Stays in the list during ScanFolder, because EmitFolder joins these names into the path of a
    // part.
    m_folderNames.push_back(item.name);
    std::string fullPath = !path.empty() && path.back() == '/' ? path + item.name : path + "/" + item.name;
    uint32_t folderBits = BitsForFolder(fullPath, depth, bits);
    // Without this option the folder leaves no trace: it is neither listed nor written.
    if (folderBits & OPTION_SUBFOLDERS) {
        // A folder below the depth limit is written without being listed.
        bool listed = depth + 1 <= m_settings->maximumDepth && depth + 1 <= MAX_WALK_DEPTH;
        int childFd = listed ? OpenSubFolder(folderFd, item.name) : -1;
        uint64_t written = ScanFolder(fullPath, childFd, depth + 1, folderBits, &item, &own);
        // 0 comes back for a folder the filter left empty or when the scan stopped, and such a
        // folder is not counted.
        if (written != 0) {
            pending += written;
            Add(m_settings->folderCounter, 1);
        }
    }
    m_folderNames.pop_back();
    return pending;
}

uint64_t CCatalogScanner::WriteFolderWithoutContents(const DirectoryEntry& entry, Output* parent)
{
    SetOutput(parent);
    m_writer->startElement(content::FOLDER);
    WriteFolderEntry(entry, 0);
    m_writer->endElement(content::FOLDER);
    return 1;
}

void CCatalogScanner::WriteFolderEntry(const DirectoryEntry& entry, uint32_t partNumber)
{
    Element(content::NAME, entry.name);
    Element(content::TIME, FormatContentTime(entry.modified));
    // Part numbers start at 1, so 0 stands for a folder without a part.
    if (partNumber != 0)
        Element(content::PART_NUMBER, std::to_string(partNumber));
}

uint64_t CCatalogScanner::EmitFolder(const DirectoryEntry* entry, uint64_t pending, std::string& contents,
                                     Output* parent)
{
    if (!entry) {
        CopyRaw(contents, m_mainOutput.get());
        contents.clear();
        contents.shrink_to_fit();
        // The part list can be written only now: the root closes last, so no further part can be
        // added.
        if (!m_parts.empty()) {
            m_writer->startElement(content::PART_LIST);
            for (const auto& [folderPath, number] : m_parts) {
                m_writer->startElement(content::PART);
                Element(content::PART_PATH, folderPath);
                Element(content::PART_INDEX, std::to_string(number));
                m_writer->endElement(content::PART);
            }
            m_writer->endElement(content::PART_LIST);
        }
        SetOutput(m_mainOutput.get());
        if (m_settings->partCount)
            m_settings->partCount->store(static_cast<int32_t>(m_partCounter));
        return pending;
    }
    // A part counts as 1 item for the parent, however much it holds, so a large folder doesn't
    // push the folders above it over the limit. Inner folders close first and so take the lower
    // part numbers.
    if (pending > MAX_INLINE_ITEMS) {
        uint32_t number = m_partCounter + 1;
        std::string name = library::GetContentPartStreamName(m_settings->categoryPath, m_settings->entryNumber, number);
        if (!library::FitsStreamName(name)) {
            Fail(Error(ErrorCode::InvalidArgument, "part stream name \"" + name + "\" longer than 31 characters"));
            return 0;
        }
        Error created;
        std::unique_ptr<storage::StorageStream> partStream = m_storage.createStream(name, &created);
        if (!partStream) {
            Fail(created);
            return 0;
        }
        m_partCounter = number;
        std::string folderPath;
        // The list still ends with this folder's own name: "Music" and "Live" give "Music\Live".
        for (const std::string& folderName : m_folderNames) {
            if (!folderPath.empty())
                folderPath += '\\';
            folderPath += folderName;
        }
        m_parts.emplace_back(folderPath, number);
        Output partOutput{nullptr, partStream.get()};
        // Leaving the folder's buffer flushes the writer into it, so contents is complete before
        // it is copied further down.
        CopyRaw(RootStart(PART_MEDIA_CODE), &partOutput);
        Element(content::PART_FOLDER, folderPath);
        // The parent gets name, time and part number in place of the contents. The element is
        // closed before the output returns to the part, so it is not split between two targets.
        SetOutput(parent);
        m_writer->startElement(content::FOLDER);
        WriteFolderEntry(*entry, number);
        m_writer->endElement(content::FOLDER);
        CopyRaw(contents, &partOutput);
        CopyRaw(std::string(ROOT_END), &partOutput);
        SetOutput(parent);
        // SetOutput does not pass a flush's failure to Fail, so a failed write of the part's path
        // is picked up here.
        if (m_sink->error)
            Fail(m_sink->error);
        return 1;
    }
    // The 0 also tells the parent that nothing was written, so a chain of folders without a kept
    // file vanishes as a whole. Without a filter an empty folder is written and counts as 1.
    if (pending == 0 && m_filterActive) {
        SetOutput(parent);
        return 0;
    }
    SetOutput(parent);
    m_writer->startElement(content::FOLDER);
    WriteFolderEntry(*entry, 0);
    CopyRaw(contents, parent);
    m_writer->endElement(content::FOLDER);
    // A folder with three files adds 4, itself included, so pending covers the subtree as far as
    // it stays inline.
    return pending + 1;
}

bool CCatalogScanner::FinishXmlOutput(Error* error)
{
    // Also catches a second call, since the first one resets the stream.
    if (!m_mainStream || !m_writer) {
        if (error)
            *error = Error(ErrorCode::InvalidArgument, "the content document was not begun");
        return false;
    }
    CopyRaw(std::string(ROOT_END), m_mainOutput.get());
    // Flushes into the main stream while it is still open, and takes the target away before the
    // stream is closed.
    SetOutput(nullptr);
    // The scan's own failure ranks first, then the writer's, then a stream error that no CopyRaw
    // reported.
    Error failure = m_failure;
    if (failure.ok() && !m_writer->ok())
        failure = m_writer->error();
    if (failure.ok() && m_sink->error)
        failure = m_sink->error;
    m_mainStream.reset();
    m_mainOutput->stream = nullptr;
    if (failure) {
        // The scan's own failure is the one to report; a stream the clean-up
        // leaves is not referenced by the catalogue.
        (void)m_storage.destroyElement(m_mainStreamName);
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

// Creates the stream at its first use, so an entry without such data gets none. Null means that
// the name is too long or the creation failed; the reading that asked then fails, and the next
// request tries again.
storage::StorageStream* CCatalogScanner::SideStream(std::unique_ptr<storage::StorageStream>& stream,
                                                    const std::string& name)
{
    if (!stream && library::FitsStreamName(name))
        stream = m_storage.createStream(name);
    return stream.get();
}

} // namespace orbica::enrol
