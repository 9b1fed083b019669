// The lister of archive type 1: zip files, from their central directory.
#include "OrbicaDecomp/ArchiveListers.h"
#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/zip/CZipDirectory.h"

#include <algorithm>

using orbica::Error;
using orbica::ErrorCode;

namespace {

constexpr int64_t CANCEL_CHECK_INTERVAL = 256; // entries between looks at the cancel flag

} // namespace

bool ListZip(const std::string& path, ListingDocument& document, ListContext& context)
{
    CZipDirectory directory;
    if (directory.Open(path) != CZipDirectory::ZIP_OK) {
        context.error = directory.error();
        return false;
    }
    std::string comment;
    if (directory.GetComment(comment))
        CExtract::SetArchiveComments(&document, comment);

    ZipEntryRecord summary;
    directory.GetEntry(-1, summary);
    const int64_t count = summary.index;

    // The count is the end record's claim: the room made for it is bounded by
    // what the file can hold and what a listing takes.
    document.ReserveEntries(static_cast<size_t>(std::min<uint64_t>(
        {static_cast<uint64_t>(count), directory.EntryCapacity(), context.maxEntries})));

    // An archive without entries is a valid, empty listing.
    bool result = true;
    std::vector<std::string> components;
    for (int64_t index = 0; index < count; ++index) {
        if (index % CANCEL_CHECK_INTERVAL == 0 && context.Cancelled()) {
            context.error = Error(ErrorCode::Cancelled, "zip listing cancelled");
            return false;
        }
        if (static_cast<uint64_t>(index) >= context.maxEntries) {
            context.error = Error(ErrorCode::OutOfMemory, "zip holds more entries than a listing takes");
            return false;
        }
        ZipEntryRecord record;
        if (directory.GetEntry(index, record) != CZipDirectory::ZIP_OK) {
            // The central directory ends early or is damaged: what was read
            // stays, the walk ends here.
            context.error = directory.error();
            return false;
        }
        CExtractInfo info;
        info.time = record.modificationTime;
        info.directory = static_cast<int32_t>(record.attributes & 0x10);
        info.attributes = record.attributes;
        info.size = record.size;
        info.packedSize = record.packedSize;
        info.crc = record.crc;
        CExtract::SplitMemberPath(record.name, "/", &components);
        if (components.empty())
            continue; // "./": the archive's own top folder
        info.name = components.back();
        result = CExtract::CreateNode(&document, components, &info);
        if (!result) {
            context.error = Error(ErrorCode::Corrupt, "zip entry " + std::to_string(index) + " cannot be listed");
            break;
        }
    }
    directory.Close();
    return result;
}
