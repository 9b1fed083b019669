// The LHA lister: reads the headers with LhaHeaderReader and adds one entry
// per header, up to the end of the file or the archive's end mark.
#include "OrbicaDecomp/ArchiveListers.h"
#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/lha/LhaHeaderReader.h"
#include "platform/core/RegularFile.h"

using orbica::Error;
using orbica::ErrorCode;

bool ListLha(const std::string& path, ListingDocument& document, ListContext& context)
{
    orbica::RegularFile file;
    if (Error error = file.open(path)) {
        context.error = error;
        return false;
    }
    // Nothing shorter than one header is an archive (an empty file neither).
    if (file.size() < LhaHeaderReader::FIXED_SIZE) {
        context.error = Error(ErrorCode::NotThisFormat, "shorter than an LHA header");
        return false;
    }
    // The first header must carry a method id ("-lh5-") to count as LHA.
    uint8_t method[5];
    if (file.readAt(2, method, sizeof(method)) != 5 || method[0] != '-' || method[4] != '-') {
        context.error = Error(ErrorCode::NotThisFormat, "no LHA method id");
        return false;
    }

    LhaHeaderReader reader(file);
    uint64_t entries = 0;
    std::vector<std::string> components;
    for (;;) {
        if (context.Cancelled()) {
            context.error = Error(ErrorCode::Cancelled, "listing cancelled");
            return false;
        }
        // The end mark (a zero byte), or any tail too short for a header, ends the archive.
        const uint64_t left = file.size() - reader.Position();
        if (left < LhaHeaderReader::FIXED_SIZE)
            return true;
        CExtractInfo info;
        Error error;
        if (!reader.ParseLhaHeader(info, error)) {
            context.error = error;
            return false;
        }
        if (++entries > context.maxEntries) {
            context.error = Error(ErrorCode::OutOfMemory, "LHA archive holds more entries than a listing takes");
            return false;
        }
        const std::string fullName = info.name;
        CExtract::SplitMemberPath(fullName, "\\", &components);
        info.name = components.empty() ? std::string() : components.back();
        if (!CExtract::CreateNode(&document, components, &info)) {
            context.error = Error(ErrorCode::Corrupt, "entry \"" + fullName + "\" cannot be added");
            return false;
        }
    }
}
