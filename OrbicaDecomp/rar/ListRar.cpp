// The RAR lister: walks the archive's headers with RarHeaderReader and adds
// one entry per file or folder header.
#include "OrbicaDecomp/ArchiveListers.h"
#include "OrbicaDecomp/ArchiveTime.h"
#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/cab/DosFileTime.h"
#include "OrbicaDecomp/rar/RarHeaderReader.h"
#include "platform/core/RegularFile.h"

#include <ctime>

using orbica::Error;
using orbica::ErrorCode;

namespace {

// RAR 5 keeps a Unix time; the entry shows it as the MS-DOS local time
// that RAR 4 stores, so listings of both versions agree (even seconds).
int64_t TimeFromRar5(int64_t unixTime)
{
    if (unixTime < 0)
        return 0;
    const time_t value = static_cast<time_t>(unixTime);
    std::tm fields{};
    if (!localtime_r(&value, &fields))
        return 0;
    return ARCHIVE::TimeFromSystemTimeFields(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                                             fields.tm_hour, fields.tm_min, fields.tm_sec & ~1);
}

} // namespace

bool ListRar(const std::string& path, ListingDocument& document, ListContext& context)
{
    orbica::RegularFile file;
    if (Error error = file.open(path)) {
        context.error = error;
        return false;
    }
    RarHeaderReader reader(file);
    if (Error error = reader.Open()) {
        context.error = error;
        return false;
    }
    if (!reader.Comment().empty())
        CExtract::SetArchiveComments(&document, reader.Comment());

    // An archive without entries is not a listing.
    bool result = false;
    uint64_t entries = 0;
    RarEntry entry;
    std::vector<std::string> components;
    for (;;) {
        if (context.Cancelled()) {
            context.error = Error(ErrorCode::Cancelled, "listing cancelled");
            return false;
        }
        const RarReadStatus status = reader.ReadNext(entry);
        if (status == RarReadStatus::End)
            break;
        if (status == RarReadStatus::Entry && ++entries > context.maxEntries) {
            context.error = Error(ErrorCode::OutOfMemory, "RAR archive holds more entries than a listing takes");
            return false;
        }
        if (status == RarReadStatus::Failed) {
            context.error = reader.LastError();
            return false;
        }
        CExtractInfo info;
        info.size = static_cast<int64_t>(entry.size);
        info.packedSize = static_cast<int64_t>(entry.packedSize);
        info.time = reader.IsRar5() ? TimeFromRar5(entry.unixTime) : TimeFromDosThroughFileTime32(entry.dosTime);
        info.directory = entry.directory ? 1 : 0;
        info.crc = entry.crc;
        info.attributes = entry.attributes;
        CExtract::SplitMemberPath(entry.name, "\\", &components);
        if (!components.empty())
            info.name = components.back();
        result = CExtract::CreateNode(&document, components, &info);
        if (!result) {
            context.error = Error(ErrorCode::Corrupt, "entry \"" + entry.name + "\" cannot be added");
            return false;
        }
    }
    return result;
}
