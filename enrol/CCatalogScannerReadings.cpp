// The readings of one file: which one runs, and what each writes into the
// file's "b" element.
#include "enrol/CCatalogScanner.h"

#include "OrbicaMedia/OrbicaMedia.h"
#include "catalogue/TextHelpers.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "enrol/ContentDocument.h"
#include "platform/core/RegularFile.h"

#include <fcntl.h>

namespace orbica::enrol {

namespace {

std::string Decimal(int64_t value) { return std::to_string(value); }

} // namespace

// Has to reach the same answer as WriteFileEntry, because ReadPictureInfo takes over a picture
// queued on the strength of it without looking at the options again. None also covers files that
// WriteFileEntry reads as another class.
CCatalogScanner::PictureReading CCatalogScanner::PictureReadingOf(const DirectoryEntry& item, uint32_t bits) const
{
    if (!item.isRegular)
        return PictureReading::None;
    std::string extension;
    GetFileExtensionLower(item.name, extension);
    // An exact comparison, not a bit test: with sub-folders as the sole option the extension alone
    // decides and just the header is read. Once another option is set, the extension table decides
    // instead.
    if (bits == OPTION_SUBFOLDERS)
        return IsPictureExtension(extension) ? PictureReading::HeaderOnly : PictureReading::None;
    FileClass fileClass;
    uint8_t subType = 0;
    if (!m_extensions.Lookup(extension, &fileClass, &subType) || fileClass != FileClass::Picture)
        return PictureReading::None;
    return (bits & OPTION_THUMBNAILS) ? PictureReading::WithThumbnail : PictureReading::HeaderOnly;
}

void CCatalogScanner::DropPictureTicket()
{
    // Collects a result nobody used, so that it doesn't stay behind in the prefetch. After
    // ReadPictureInfo there is nothing left to do, as it clears the ticket itself.
    if (m_pictureTicket != NO_TICKET && m_prefetch)
        (void)m_prefetch->Take(m_pictureTicket);
    m_pictureTicket = NO_TICKET;
}

// Adds to the file element that WriteListedItem has opened and will close. The output is not
// switched here, so what the readings write lands in the folder's buffer.
void CCatalogScanner::WriteFileEntry(const DirectoryEntry& entry, const std::string& path, int depth, uint32_t bits)
{
    Element(content::NAME, entry.name);
    Element(content::SIZE, Decimal(static_cast<int64_t>(entry.size)));
    Element(content::TIME, FormatContentTime(entry.modified));
    if (!entry.isRegular)
        return; // FIFOs, devices and sockets are never opened
    std::string extension;
    GetFileExtensionLower(entry.name, extension);
    bool read = true; // false when a reading that was tried failed
    // The same test as in PictureReadingOf; the two have to change together, or pictures would be
    // read ahead in a different way from here.
    if (bits == OPTION_SUBFOLDERS) {
        if (IsPictureExtension(extension))
            read = ReadPictureInfo(path, 0, false);
        if (!read)
            NoteIfUnreadable(path);
        return;
    }
    FileClass fileClass;
    uint8_t subType = 0;
    // A file with an unknown extension keeps its three basic elements and is not checked for being
    // unreadable, as no reading was tried.
    if (!m_extensions.Lookup(extension, &fileClass, &subType))
        return;
    switch (fileClass) {
    case FileClass::Archive:
        if (bits & OPTION_ARCHIVES)
            read = ReadArchiveListing(path, extension, depth, subType);
        break;
    case FileClass::Document:
        if (bits & OPTION_DOCUMENTS)
            read = ReadDocumentInfo(path, extension, subType);
        break;
    case FileClass::Audio:
        if (bits & OPTION_AUDIO)
            read = ReadAudioTags(path, extension, subType);
        break;
    case FileClass::Picture:
        // Pictures have no option of their own: the reading runs whatever the bits are, and
        // OPTION_THUMBNAILS just adds the thumbnail.
        read = ReadPictureInfo(path, subType, (bits & OPTION_THUMBNAILS) != 0);
        break;
    case FileClass::Executable:
        if (bits & OPTION_DOCUMENTS)
            read = ReadDocumentInfo(path, extension, SUBTYPE_ANY);
        // The call stands left of the || so that it runs in any case; the other way round, a
        // successful first reading would skip the archive listing. One success is enough to pass
        // over NoteIfUnreadable.
        if (bits & OPTION_ARCHIVES)
            read = ReadArchiveListing(path, extension, depth, SUBTYPE_ANY) || read;
        break;
    }
    if (!read)
        NoteIfUnreadable(path);
}

void CCatalogScanner::NoteIfUnreadable(const std::string& path)
{
    // Opened as the readers open it: never blocks, whatever the file is now.
    const bool inFolder = m_folderFd != AT_FDCWD && !path.empty() && path.back() != '/';
    // In an open folder "/data/a.txt" becomes "a.txt". Without a slash rfind gives npos, and npos
    // + 1 wraps to 0, so the whole path serves as the name.
    const std::string name = inFolder ? path.substr(path.rfind('/') + 1) : path;
    RegularFile file;
    const Error error = file.openAt(inFolder ? m_folderFd : AT_FDCWD, name);
    // A file gone since the listing was not unreadable, nor one that is no
    // regular file any more (it is not read at all).
    if (error && error.code != ErrorCode::NotFound && error.code != ErrorCode::Unsupported &&
        m_settings->unreadableFiles)
        m_settings->unreadableFiles->fetch_add(1, std::memory_order_relaxed);
}

bool CCatalogScanner::ReadPictureInfo(const std::string& path, uint8_t subType, bool withThumbnail)
{
    PictureFacts facts;
    std::string encoded;
    const size_t ticket = m_pictureTicket;
    // Cleared before Take, so that DropPictureTicket can't take the same ticket a second time,
    // even after a throw.
    m_pictureTicket = NO_TICKET;
    if (ticket != NO_TICKET && m_prefetch) {
        // Read ahead (as this call would read it) while the walk went on.
        PicturePrefetch::Result result = m_prefetch->Take(ticket);
        // A failed read-ahead counts as this reading's failure; the file is not tried again here.
        if (!result.ok)
            return false;
        facts = std::move(result.facts);
        encoded = std::move(result.thumbnail);
    } else {
        // In the walk the file is opened by name in its open folder: no
        // lookup of the whole path for every picture.
        const bool inFolder = m_folderFd != AT_FDCWD && path.size() > 0 && path.back() != '/';
        if (inFolder)
            m_fileName.assign(path, path.rfind('/') + 1);
        if (!m_pictures.Read(inFolder ? m_fileName : path, THUMBNAIL_BOX, &facts, withThumbnail ? &encoded : nullptr,
                             inFolder ? m_folderFd : AT_FDCWD))
            return false;
    }
    uint64_t offset = 0;
    if (withThumbnail) {
        // The thumbnail is stored before any element is written: if the stream is missing or the
        // append fails, the file element is not left with half a set of picture data. The offset
        // handed back here is what the thumbnail element holds.
        storage::StorageStream* stream = SideStream(
            m_thumbnails, library::GetThumbnailStreamName(m_settings->categoryPath, m_settings->entryNumber));
        if (!stream || AppendThumbnailRecord(*stream, encoded, &offset))
            return false;
    }
    const ExifInfo& exif = facts.exif;
    TextElement("v", exif.comment);
    TextElement("a2", exif.dateTaken);
    TextElement("a3", exif.make);
    TextElement("a4", exif.model);
    TextElement("a5", exif.exposureTime);
    TextElement("a6", exif.fNumber);
    // A program of 0 is treated as not given.
    if (exif.exposureProgram != 0)
        Element("a7", Decimal(exif.exposureProgram));
    if (withThumbnail)
        Element(content::THUMBNAIL, FormatHex(offset));
    Element(content::DIMENSION, FormatDimension(facts.width, facts.height));
    Element(content::BITS, Decimal(facts.bitsPerPixel));
    return true;
}

bool CCatalogScanner::ReadAudioTags(const std::string& path, const std::string& extension, uint8_t subType)
{
    CGeneralTagsInfo info;
    if (!info.loadInfo(path.c_str(), subType))
        return false;
    TextElement("m", info.format);
    TextElement("n", info.channels);
    TextElement("o", info.bitrate);
    if (info.sampleRate != 0)
        Element("p", Decimal(info.sampleRate));
    TextElement("q", info.length);
    TextElement("r", info.title);
    TextElement("s", info.artist);
    TextElement("t", info.album);
    TextElement("u", info.genre);
    TextElement("v", info.comment);
    TextElement("b0", info.vendor);
    if (info.year != 0)
        Element("w", Decimal(info.year));
    // Here -1 is the mark for no track, so a track number of 0 is written, while a year or sample
    // rate of 0 is left out.
    if (info.track != -1)
        Element("a8", Decimal(info.track));
    TextElement("x", info.lyrics);
    return true;
}

bool CCatalogScanner::ReadDocumentInfo(const std::string& path, const std::string& extension, uint8_t subType)
{
    // One buffer, sized by BeginScan, is lent to one reader at a time. Each reader lives in its
    // own case block, and its info is written out before the block ends.
    void* scratch = m_scratch.data();
    int scratchBytes = static_cast<int>(m_scratch.size());
    switch (subType) {
    case DOCUMENT_MODULE:
    // WriteFileEntry passes SUBTYPE_ANY for executables, which brings them to the same reader as
    // DOCUMENT_MODULE.
    case SUBTYPE_ANY: {
        CExecutable reader(path.c_str(), scratch, scratchBytes);
        CExecutable::tag_ModuleInfo* info = reader.isValidFormat() ? reader.getfileInfo() : nullptr;
        if (!info)
            return false;
        // The kind numbers are stored data and don't follow the order of the cases: 3 here, 0 for
        // HTML, 1 for PDF and 2 for office files. Renumbering them would change what documents
        // already written mean.
        Element(content::DOCUMENT_KIND, "3");
        TextElement("v", info->comments);
        TextElement("b1", info->companyName);
        TextElement("b2", info->fileDescription);
        TextElement("b3", info->fileVersion);
        TextElement("b4", info->languages);
        TextElement("b5", info->internalName);
        TextElement("b6", info->legalCopyright);
        TextElement("b7", info->legalTrademarks);
        TextElement("b8", info->originalFilename);
        TextElement("b9", info->productName);
        TextElement("c0", info->productVersion);
        TextElement("c1", info->specialBuild);
        return true;
    }
    case DOCUMENT_HTML: {
        CHTMLExtract reader(path.c_str(), scratch, scratchBytes, extension.c_str());
        // There is no format check as in the other cases; a null result is the sole sign of
        // failure.
        CHTMLExtract::tag_HTMLInfo* info = reader.getHtmlInfo();
        if (!info)
            return false;
        Element(content::DOCUMENT_KIND, "0");
        // Element names are shared between kinds: "r" holds a title here as for audio, PDF and
        // office files, and "b2" a description as for modules.
        TextElement("r", info->title);
        TextElement("b2", info->description);
        TextElement("c5", info->keywords);
        return true;
    }
    case DOCUMENT_PDF: {
        CPDFExtract reader(path.c_str(), scratch, scratchBytes);
        CPDFExtract::tag_PDFSummary* info = reader.isValidFormat() ? reader.getPDFInfo() : nullptr;
        if (!info)
            return false;
        Element(content::DOCUMENT_KIND, "1");
        TextElement("r", info->title);
        TextElement("c3", info->subject);
        TextElement("c4", info->author);
        TextElement("c5", info->keywords);
        TextElement("d5", info->creator);
        TextElement("d6", info->producer);
        TextElement("b3", info->pdfVersion);
        TextElement("d3", info->creationDate);
        TextElement("d4", info->modDate);
        // A count of 0 is left out. Page counts go through FormatHex, unlike an audio file's year
        // and track number, which are decimal.
        if (info->pageCount != 0)
            Element("d0", FormatHex(info->pageCount));
        return true;
    }
    case DOCUMENT_OFFICE: {
        COfficeExtract reader(path.c_str(), scratch, scratchBytes);
        COfficeExtract::tag_OFFICEPROPS* info = reader.isValidFormat() ? reader.getOfficefileInfo() : nullptr;
        if (!info)
            return false;
        Element(content::DOCUMENT_KIND, "2");
        TextElement("r", info->title);
        TextElement("c3", info->subject);
        TextElement("c4", info->author);
        TextElement("c5", info->keywords);
        TextElement("v", info->comments);
        TextElement("c6", info->templateName);
        TextElement("c7", info->lastAuthor);
        TextElement("c8", info->appName);
        // The sign is tested before the cast, or -1 would turn into 4294967295. Revision 0 is
        // written, whereas a page count of 0 is not.
        if (info->revNumber >= 0)
            Element("c9", FormatHex(static_cast<uint32_t>(info->revNumber)));
        if (info->pageCount > 0)
            Element("d0", FormatHex(static_cast<uint32_t>(info->pageCount)));
        TextElement("d1", info->editTime);
        TextElement("d2", info->lastPrinted);
        TextElement("d3", info->created);
        TextElement("d4", info->lastSaved);
        return true;
    }
    // A subtype without a reader here counts as a failed reading, so WriteFileEntry goes on to
    // NoteIfUnreadable.
    default:
        return false;
    }
}

bool CCatalogScanner::ReadArchiveListing(const std::string& path, const std::string& extension, int depth,
                                         uint8_t type)
{
    storage::StorageStream* stream =
        SideStream(m_archives, library::GetArchiveStreamName(m_settings->categoryPath, m_settings->entryNumber));
    if (!stream)
        return false;
    // The entry's archives share this stream, and each listing is appended. Writing from wherever
    // the last use left the position could overwrite earlier listings.
    if (stream->seek(0, storage::SeekOrigin::End))
        return false;
    // UINT64_MAX marks a position that was not set. A call that succeeds but leaves it so is
    // treated as failed, so no file element gets a meaningless position.
    uint64_t position = UINT64_MAX;
    if (!m_extract.WriteDecompressedArchive2Stream(path, extension, depth, type, *stream, &position) ||
        position == UINT64_MAX)
        return false;
    Element(content::ARCHIVE, FormatHex(position));
    return true;
}

} // namespace orbica::enrol
