// The ARJ lister: finds the main header with CArjReader, takes the archive
// comment from it and adds one entry per local header.
#include "OrbicaDecomp/ArchiveListers.h"
#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/arj/CArjReader.h"
#include "platform/core/RegularFile.h"

using orbica::Error;
using orbica::ErrorCode;

bool ListArj(const std::string& path, ListingDocument& document, ListContext& context)
{
    orbica::RegularFile file;
    if (Error error = file.open(path)) {
        context.error = error;
        return false;
    }
    CArjReader reader(file);
    if (reader.LocateHeader() < 0) {
        context.error = Error(ErrorCode::NotThisFormat, "no ARJ main header");
        return false;
    }
    CExtractInfo info;
    if (!reader.ParseHeader(info)) {
        context.error = Error(ErrorCode::Corrupt, "ARJ main header unreadable", static_cast<int64_t>(reader.Position()));
        return false;
    }
    if (!info.comment.empty())
        CExtract::SetArchiveComments(&document, info.comment);

    // An archive without files is not a listing.
    bool result = false;
    uint64_t entries = 0;
    std::vector<std::string> components;
    for (;;) {
        if (context.Cancelled()) {
            context.error = Error(ErrorCode::Cancelled, "listing cancelled");
            return false;
        }
        info.Reset();
        if (!reader.ParseHeader(info))
            break; // the end header, a damaged header or the end of the file
        if (++entries > context.maxEntries) {
            context.error = Error(ErrorCode::OutOfMemory, "ARJ archive holds more entries than a listing takes");
            return false;
        }
        const std::string fullName = info.name;
        CExtract::SplitMemberPath(fullName, "/", &components);
        info.name = components.empty() ? std::string() : components.back();
        result = CExtract::CreateNode(&document, components, &info);
        if (!result) {
            context.error = Error(ErrorCode::Corrupt, "entry \"" + fullName + "\" cannot be added");
            break;
        }
        reader.Skip(static_cast<uint64_t>(info.packedSize));
    }
    return result;
}
