// The cabinet lister: walks the cabinet's directory with
// CabinetHeaderReader and answers each file's notification in
// CabinetNotify, which records the file. The listing's state is the
// call's own, so cabinet listings may run on several threads.
#include "OrbicaDecomp/ArchiveListers.h"
#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/cab/CabinetHeaderReader.h"
#include "OrbicaDecomp/cab/DosFileTime.h"
#include "platform/core/RegularFile.h"

#include <algorithm>

using orbica::Error;
using orbica::ErrorCode;

namespace {

// Notification codes of a cabinet walk.
constexpr int NOTIFY_PARTIAL_FILE = 1;
constexpr int NOTIFY_COPY_FILE = 2;

// A file to copy is recorded and skipped (answer 0); a file continued from
// a previous cabinet belongs to that cabinet's listing.
int CabinetNotify(int code, const CabinetFile& file, ListingDocument& document)
{
    if (code != NOTIFY_COPY_FILE)
        return 0;
    CExtractInfo info;
    info.size = file.size;
    info.packedSize = -1; // a cabinet compresses whole folders, not files
    info.attributes = file.attributes;
    info.time = TimeFromDosThroughFileTime(file.dosDate, file.dosTime);
    // Stored paths ("docs\\manual.bin") become folders, as other listers
    // show them; some writers use "/".
    std::string name = file.name;
    std::replace(name.begin(), name.end(), '/', '\\');
    std::vector<std::string> components;
    CExtract::SplitMemberPath(name, "\\", &components);
    if (components.empty())
        return 0;
    info.name = components.back();
    CExtract::CreateNode(&document, components, &info);
    return 0;
}

} // namespace

bool ListCabinet(const std::string& path, ListingDocument& document, ListContext& context)
{
    orbica::RegularFile file;
    if (Error error = file.open(path)) {
        context.error = error;
        return false;
    }
    CabinetHeaderReader reader(file);
    if (Error error = reader.Open()) {
        context.error = error;
        return false;
    }
    CabinetFile entry;
    while (reader.ReadNextFile(entry)) {
        if (context.Cancelled()) {
            context.error = Error(ErrorCode::Cancelled, "listing cancelled");
            return false;
        }
        const int code = entry.notification == CabinetFile::Notification::PartialFile ? NOTIFY_PARTIAL_FILE
                                                                                        : NOTIFY_COPY_FILE;
        CabinetNotify(code, entry, document);
    }
    if (!reader.LastError().ok()) {
        context.error = reader.LastError();
        return false;
    }
    return true;
}
