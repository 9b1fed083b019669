// The ACE lister: walks the archive's headers with AceHeaderReader and
// announces each entry to AceStateCallback, which adds it to the listing.
// All state lives in the call, so listings may run on several threads.
#include "OrbicaDecomp/ArchiveListers.h"
#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/ace/AceHeaderReader.h"
#include "OrbicaDecomp/cab/DosFileTime.h"
#include "platform/core/RegularFile.h"

using orbica::Error;
using orbica::ErrorCode;

namespace {

// What one listing shares with its callback.
struct AceListing {
    ListingDocument& document;
    size_t announced = 0; // entries handed to the callback
    size_t added = 0;     // entries the document took
};

// One entry of the listing. The answer is always 0 (go on): an entry that
// cannot be added is skipped.
int AceStateCallback(AceListing& listing, const AceEntry& entry)
{
    ++listing.announced;
    CExtractInfo info;
    info.size = static_cast<int64_t>(entry.size);
    info.packedSize = static_cast<int64_t>(entry.packedSize);
    info.crc = entry.crc;
    info.attributes = entry.attributes;
    info.directory = entry.directory ? 1 : 0;
    if (entry.dosTime != 0)
        info.time = TimeFromDosThroughFileTime32(entry.dosTime);
    std::vector<std::string> components;
    CExtract::SplitMemberPath(entry.name, "\\", &components);
    if (!components.empty())
        info.name = components.back();
    if (CExtract::CreateNode(&listing.document, components, &info))
        ++listing.added;
    return 0;
}

} // namespace

bool ListAce(const std::string& path, ListingDocument& document, ListContext& context)
{
    orbica::RegularFile file;
    if (Error error = file.open(path)) {
        context.error = error;
        return false;
    }
    AceHeaderReader reader(file);
    if (Error error = reader.Open()) {
        context.error = error;
        return false;
    }
    AceListing listing{document};
    AceEntry entry;
    for (;;) {
        if (context.Cancelled()) {
            context.error = Error(ErrorCode::Cancelled, "listing cancelled");
            return false;
        }
        const AceReadStatus status = reader.ReadNext(entry);
        if (status == AceReadStatus::End)
            break;
        if (status == AceReadStatus::Failed) {
            context.error = reader.LastError();
            return false;
        }
        if (listing.announced >= context.maxEntries) {
            context.error = Error(ErrorCode::OutOfMemory, "ACE archive holds more entries than a listing takes");
            return false;
        }
        AceStateCallback(listing, entry);
    }
    // Entries were there but none could be listed: that is no listing.
    if (listing.announced > 0 && listing.added == 0) {
        context.error = Error(ErrorCode::Corrupt, "no entry of the archive could be listed");
        return false;
    }
    return true;
}
