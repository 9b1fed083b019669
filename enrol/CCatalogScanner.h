// Walks a folder tree and writes the entry's content document (see
// ContentDocument.h) into the library file, with the metadata of each file
// (picture, audio, document, executable, archive readings).
//
// One scanner serves one scan, on one thread (a folder walk hands the
// thumbnails of the listing's next pictures to a few helper threads of its
// own, PicturePrefetch, and writes them in listing order):
//   BeginScan, [SetTypeMasks], [CountMatchingFiles or CountFolderTree],
//   BeginXmlOutput, ScanFolderTree, FinishXmlOutput, destruction.
//
// Output. Each folder's contents are written into a memory buffer of its
// own; when the folder closes, the buffer goes into the parent's buffer
// behind the folder's "a" (or into a continuation part when the folder
// holds more than MAX_INLINE_ITEMS items, or nowhere when a type filter
// left it empty). The root's buffer goes into the main stream. So memory
// holds the open folders' buffers, never a whole part twice over.
//
// The walk never follows a symbolic link to a folder, opens files only as
// regular files (non-blocking, then fstat) and writes FIFOs, devices and
// sockets with their name, size and time only. A reading that fails or
// throws leaves the file's "b" with "c", "e" and "d", and the walk goes on.
// A folder that cannot be listed is written with its name and time and no
// contents, and counted (unreadableFolders); so is a folder deeper than
// MAX_WALK_DEPTH (tooDeepFolders).
//
// Invariants:
//  1. m_folderNames holds the names from the root down to the folder being
//     listed; joined by "\" it is that folder's path in the part list.
//  2. m_writer's own element stack holds only its outer frame; every
//     element written through it is complete before the output changes.
//  3. After the first failure of a stream (m_failure set) the walk stops as
//     it does for a cancel and FinishXmlOutput fails.
#pragma once

#include "OrbicaDecomp/CExtract.h"
#include "catalogue/CCatalogXmlDoc.h"
#include "enrol/CExtensionTable.h"
#include "enrol/ContentDocument.h"
#include "enrol/PicturePrefetch.h"
#include "enrol/ScanSettings.h"
#include "enrol/picture/CPictureReader.h"
#include "platform/core/Error.h"
#include "platform/regexp/RegExp.h"
#include "platform/storage/Storage.h"
#include "platform/storage/StorageStream.h"
#include "platform/xml/XmlWriter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbica::enrol {

// One entry of a folder listing.
struct DirectoryEntry {
    std::string name;         // as the file system gives it (bytes)
    bool isDirectory = false; // a real folder, not a link to one
    bool isRegular = false;   // a regular file (or a link to one)
    uint64_t size = 0;
    int64_t modified = 0;     // last-write time, seconds since 1970 UTC
    bool hidden = false;      // the name starts with "."
};

// Adds every file and folder below path to the counters (no depth limit,
// hidden folders included, folder links not followed); stops when the flag
// turns false. Either counter may be null.
void CountFolderTree(const std::string& path, std::atomic<uint64_t>* folders, std::atomic<uint64_t>* files,
                     const std::atomic<bool>* continueFlag);

class CCatalogScanner {
public:
    // The scanner writes into doc's library (storage); both outlive it.
    CCatalogScanner(const CCatalogXmlDoc& doc, storage::Storage storage);
    ~CCatalogScanner();
    CCatalogScanner(const CCatalogScanner&) = delete;
    CCatalogScanner& operator=(const CCatalogScanner&) = delete;

    // Starts a scan of rootPath (trailing "/" removed) with settings, which
    // must outlive the scan. countBytes: the progress counter sums sizes
    // instead of counting files.
    void BeginScan(ScanSettings* settings, const std::string& rootPath, bool countBytes);

    // At least one mask and none that is "*" or "*.*".
    static bool IsTypeFilterActive(const std::vector<std::string>& masks);
    // Compiles the masks; the result turns the type filter on or off.
    bool SetTypeMasks(const std::vector<std::string>& masks);
    bool IsTypeFilterOn() const { return m_filterActive; }
    // The number of kept files directly in path; for each sub-folder with
    // kept files below it, 1 to folders and its count to files.
    uint64_t CountMatchingFiles(const std::string& path, std::atomic<uint64_t>* folders,
                                std::atomic<uint64_t>* files, const std::atomic<bool>* continueFlag);

    // Names and creates the main stream (a settings entry number of 0 is
    // assigned the next free number, stored back into the settings) and
    // writes the declaration and the root's start.
    bool BeginXmlOutput(int mediaCode, Error* error = nullptr);
    // One track of an audio disc, written between BeginXmlOutput and the
    // walk: "b" with "c" title (also when empty), "f" = "cda", "e" length
    // in CD frames, then "g" ISRC, "j" performer, "k" composer and "l"
    // song-writer when not empty.
    void WriteAudioTrack(const std::string& title, uint32_t lengthFrames, const std::string& isrc,
                         const std::string& performer, const std::string& composer, const std::string& songwriter);
    // The folder walk from the root: ScanFolderTree(root, 1, bits). Returns
    // the number of items written at the top level.
    uint64_t ScanFolderTree(int depthOneBits);
    // The walk of a disc's file system: no type filter, and hidden folders
    // directly in the root are written too.
    uint64_t ScanDiscTree(int depthOneBits);
    // Ends the document. On failure the main stream is destroyed.
    bool FinishXmlOutput(Error* error = nullptr);

    // The entry number the main stream was named with.
    uint16_t EntryNumber() const { return m_settings ? m_settings->entryNumber : 0; }
    const Error& Failure() const { return m_failure; }

    // The readings of one file, written into its open "b" (public for tests).
    void WriteFileEntry(const DirectoryEntry& entry, const std::string& path, int depth, uint32_t bits);
    bool ReadPictureInfo(const std::string& path, uint8_t subType, bool withThumbnail);
    // After a reading of the file at path failed: counts it when it cannot
    // be opened at all (not when it was only not of its kind).
    void NoteIfUnreadable(const std::string& path);
    bool ReadAudioTags(const std::string& path, const std::string& extension, uint8_t subType);
    bool ReadDocumentInfo(const std::string& path, const std::string& extension, uint8_t subType);
    bool ReadArchiveListing(const std::string& path, const std::string& extension, int depth, uint8_t type);

    static constexpr size_t SCRATCH_BYTES = 4096;
    // Folders nested deeper than this are written like folders below the
    // depth limit (and counted in tooDeepFolders): the document stays
    // readable, the walk's recursion and open folders stay bounded.
    static constexpr int MAX_WALK_DEPTH = MAX_LISTED_LEVEL;

private:
    class Sink;
    struct Output;
    enum class PictureReading { None, HeaderOnly, WithThumbnail };
    static constexpr size_t NO_TICKET = SIZE_MAX;
    // Entries listed (and pictures queued) at a time.
    static constexpr size_t LISTING_STRETCH = 64;
    static constexpr unsigned MAX_PREFETCH_THREADS = 3;

    // How WriteFileEntry reads item as a picture under bits.
    PictureReading PictureReadingOf(const DirectoryEntry& item, uint32_t bits) const;
    // Queues the pictures of stretch (see PicturePrefetch); (*tickets)[i]
    // is item i's ticket or NO_TICKET.
    void QueuePictures(const std::vector<DirectoryEntry>& stretch, int folderFd, uint32_t bits,
                       std::vector<size_t>* tickets);
    // One listed file or folder into the folder's output; the items it adds.
    uint64_t WriteListedItem(const DirectoryEntry& item, size_t ticket, const std::string& path, int folderFd,
                             int depth, uint32_t bits, Output& own);
    void DropPictureTicket();

    uint64_t ScanFolder(const std::string& path, int folderFd, int depth, uint32_t bits,
                        const DirectoryEntry* entry, Output* parent);
    uint64_t EmitFolder(const DirectoryEntry* entry, uint64_t pending, std::string& contents, Output* parent);
    void WriteFolderEntry(const DirectoryEntry& entry, uint32_t partNumber);
    uint64_t WriteFolderWithoutContents(const DirectoryEntry& entry, Output* parent);
    bool KeepFile(const std::string& name) const;
    bool ShouldContinue() const;
    void SetOutput(Output* output);
    void CopyRaw(const std::string& bytes, Output* output);
    void Fail(Error error);
    void Element(std::string_view name, std::string_view text);
    void TextElement(std::string_view name, const std::string& text); // only when not empty
    storage::StorageStream* SideStream(std::unique_ptr<storage::StorageStream>& stream, const std::string& name);
    uint32_t BitsForFolder(const std::string& fullPath, int depth, uint32_t bits) const;

    const CCatalogXmlDoc& m_doc;
    storage::Storage m_storage;
    ScanSettings* m_settings = nullptr;
    std::string m_rootPath;                  // without trailing "/"
    std::string m_filePath;                  // the listed file's path (storage reused)
    int m_folderFd = AT_FDCWD;               // the listed file's open folder while it is read
    std::string m_fileName;                  // its name there (storage reused)
    std::unique_ptr<PicturePrefetch> m_prefetch; // during ScanFolderTree, when pictures are read ahead
    size_t m_pictureTicket = NO_TICKET;      // the listed file's queued picture reading
    bool m_countBytes = false;
    bool m_filterActive = false;
    bool m_discWalk = false;                 // ScanDiscTree is running
    RegExp m_masks;                          // compiled type masks
    uint32_t m_partCounter = 0;
    std::vector<std::string> m_folderNames;  // see invariant 1
    std::vector<std::pair<std::string, uint32_t>> m_parts; // (folder path, part number)
    CExtensionTable m_extensions;
    std::vector<uint8_t> m_scratch;          // lent to the document readers
    CPictureReader m_pictures;
    CExtract m_extract;
    std::unique_ptr<Sink> m_sink;
    std::unique_ptr<xml::XmlWriter> m_writer;
    std::unique_ptr<Output> m_mainOutput;
    std::unique_ptr<storage::StorageStream> m_mainStream;
    std::string m_mainStreamName;
    std::unique_ptr<storage::StorageStream> m_thumbnails;
    std::unique_ptr<storage::StorageStream> m_archives;
    Error m_failure;                         // see invariant 3
};

} // namespace orbica::enrol
