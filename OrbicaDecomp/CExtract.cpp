#include "OrbicaDecomp/CExtract.h"

#include "OrbicaDecomp/ArchiveListers.h"
#include "OrbicaDecomp/ListingRecordWriter.h"
#include "OrbicaDecomp/ListingXml.h"
#include "platform/core/ByteCursor.h"

#include <algorithm>

using orbica::Error;
using orbica::ErrorCode;
using Kind = ListingDocument::NodeKind;
using NodeId = ListingDocument::NodeId;

CExtract::CExtract() = default;
CExtract::~CExtract() = default;

bool CExtract::GetDirTree(const std::string& path, const std::string& reserved, uint8_t type,
                          ListingDocument* document, ListContext* context)
{
    (void)reserved; // kept for the callers' sake; no lister uses it
    ListContext localContext;
    ListContext& listContext = context ? *context : localContext;
    listContext.error = Error();
    if (!document) {
        listContext.error = Error(ErrorCode::InvalidArgument, "no listing document");
        return false;
    }
    if (!document->EnsureRoot()) {
        listContext.error = Error(ErrorCode::OutOfMemory, "the listing's root cannot be created");
        return false;
    }

    if (type != ARCHIVE::TYPE_UNKNOWN) {
        const ARCHIVE::ArchiveListerEntry* entry = ARCHIVE::FindArchiveLister(type);
        if (!entry || !entry->lister) {
            listContext.error = Error(ErrorCode::Unsupported, "no lister for archive type " + std::to_string(type));
            return false;
        }
        const bool listed = entry->lister(path, *document, listContext);
        if (listed)
            listContext.error = Error();
        else if (listContext.error.ok())
            listContext.error = Error(ErrorCode::NotThisFormat, std::string("not a ") + entry->name + " archive");
        return listed;
    }

    // Every lister in turn; what a failing one added stays in the document.
    size_t count = 0;
    const ARCHIVE::ArchiveListerEntry* table = ARCHIVE::ArchiveListerTable(count);
    for (size_t i = 0; i < count; ++i) {
        if (!table[i].lister)
            continue;
        if (listContext.Cancelled()) {
            listContext.error = Error(ErrorCode::Cancelled, "listing cancelled");
            return false;
        }
        listContext.error = Error();
        if (table[i].lister(path, *document, listContext)) {
            listContext.error = Error();
            return true;
        }
    }
    if (listContext.error.ok() || listContext.error.code == ErrorCode::NotThisFormat)
        listContext.error = Error(ErrorCode::NotThisFormat, "no lister accepts the file");
    return false;
}

bool CExtract::WriteDecompressedArchive2Stream(const std::string& path, const std::string& reserved, int levels,
                                               uint8_t type, orbica::storage::ByteStream& stream, uint64_t* startPosition,
                                               ListingDocument* document, ListContext* context,
                                               orbica::Error* error)
{
    ListContext localContext;
    ListContext& listContext = context ? *context : localContext;
    ListingDocument& target = document ? *document : m_document;
    // Every listing starts from an empty document, also one the caller passed.
    target.Clear();
    if (!GetDirTree(path, reserved, type, &target, &listContext)) {
        if (error)
            *error = listContext.error;
        return false;
    }
    if (!SetArchivefullPath(&target, CutPathToLevels(path, levels))) {
        if (error)
            *error = Error(ErrorCode::OutOfMemory, "the archive path element cannot be added");
        return false;
    }
    std::string record;
    Error built = BuildListingRecord(target, record);
    if (built) {
        if (error)
            *error = built;
        return false;
    }
    Error written = WriteListingRecord(stream, record, startPosition);
    if (error)
        *error = written;
    return written.ok();
}

Error CExtract::BuildListingRecord(const ListingDocument& document, std::string& record)
{
    record.assign(4, '\0');
    Error error = WriteListingXml(document, record);
    if (error)
        return error;
    const uint64_t length = record.size() - 4;
    if (length > 0xFFFFFFFFull)
        return Error(ErrorCode::OutOfMemory, "listing XML does not fit a 32-bit record length");
    orbica::StoreU32LE(reinterpret_cast<uint8_t*>(record.data()), static_cast<uint32_t>(length));
    return Error();
}

std::string CExtract::CutPathToLevels(const std::string& path, int levels)
{
    if (levels < 1)
        return path;
    size_t end = path.size();
    size_t found = std::string::npos;
    for (int i = 0; i < levels; ++i) {
        if (end == 0)
            return path;
        found = path.find_last_of("\\/", end - 1);
        if (found == std::string::npos)
            return path;
        end = found;
    }
    return path.substr(found);
}

bool CExtract::CreateNode(ListingDocument* document, const std::vector<std::string>& components,
                          const CExtractInfo* entry)
{
    if (!document || !document->HasRoot() || components.empty() || !entry)
        return false;

    // A path deeper than the document allows keeps its first folders; the rest
    // joins the last name, so the entry is still listed once under one name.
    const size_t depth = std::min(components.size(), ListingDocument::MAX_DEPTH);
    std::string joinedLast;
    if (components.size() > depth) {
        for (size_t i = depth - 1; i < components.size(); ++i) {
            if (i != depth - 1)
                joinedLast += '/';
            joinedLast += components[i];
        }
    }
    const std::string& lastName = components.size() > depth ? joinedLast : components[depth - 1];
    const Kind lastKind = entry->directory ? Kind::Folder : Kind::File;

    // Missing folders take the entry's time and attributes; its size, packed
    // size, CRC and comment are the entry's own.
    CExtractInfo folderInfo = *entry;
    folderInfo.directory = 1;
    folderInfo.size = 0;
    folderInfo.packedSize = 0;
    folderInfo.crc = 0;
    folderInfo.comment.clear();

    NodeId parent = ListingDocument::ROOT;
    for (size_t i = 0; i + 1 < depth; ++i) {
        NodeId folder = document->FindChild(parent, Kind::Folder, components[i]);
        if (folder == ListingDocument::NO_NODE) {
            folder = document->AppendEntry(parent, Kind::Folder, components[i], folderInfo, true);
            if (folder == ListingDocument::NO_NODE)
                return false;
        }
        parent = folder;
    }
    if (const NodeId existing = document->FindChild(parent, lastKind, lastName); existing != ListingDocument::NO_NODE) {
        if (lastKind == Kind::Folder)
            document->FillImpliedFolder(existing, *entry);
        return true;
    }
    return document->AppendEntry(parent, lastKind, lastName, *entry) != ListingDocument::NO_NODE;
}

bool CExtract::GetArchivefullPath(const ListingDocument* document, std::string& out)
{
    out.clear();
    return document && document->FirstText(Kind::ArchivePath, out);
}

bool CExtract::GetArchiveComments(const ListingDocument* document, std::string& out)
{
    out.clear();
    return document && document->FirstText(Kind::ArchiveComment, out);
}

bool CExtract::SetArchivefullPath(ListingDocument* document, std::string_view text)
{
    if (!document || !document->HasRoot())
        return false;
    return text.empty() || document->AppendText(Kind::ArchivePath, text) != ListingDocument::NO_NODE;
}

bool CExtract::SetArchiveComments(ListingDocument* document, std::string_view text)
{
    if (!document || !document->HasRoot())
        return false;
    return text.empty() || document->AppendText(Kind::ArchiveComment, text) != ListingDocument::NO_NODE;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

bool CExtract::SplitMemberPath(std::string_view path, std::string_view separator, std::vector<std::string>* list)
{
    if (!GetListBySeperator(path, separator, list))
        return false;
    list->erase(std::remove(list->begin(), list->end(), "."), list->end());
    return true;
}

bool CExtract::GetListBySeperator(std::string_view text, std::string_view separator, std::vector<std::string>* list)
{
    if (!list || separator.empty())
        return false;
    list->clear();
    size_t start = 0;
    while (true) {
        const size_t found = text.find(separator, start);
        const std::string_view piece = Trim(text.substr(start, found == std::string_view::npos ? found : found - start));
        if (!piece.empty())
            list->emplace_back(piece);
        if (found == std::string_view::npos)
            break;
        start = found + separator.size();
    }
    return true;
}
