#include "OrbicaDecomp/ArchiveNames.h"

#include <cstring>

namespace ARCHIVE {

const char* const SimpleXSDNames[SIMPLE_XSD_NAME_COUNT] = {"a", "b", "c", "d", "e", "f",
                                                           "g", "h", "i", "j", "k", "l"};

namespace {

struct ExtensionType {
    const char* extension;
    uint8_t type;
};

// The archive rows of the scanner's extension table.
constexpr ExtensionType ARCHIVE_EXTENSIONS[] = {
    {"cab", TYPE_CABINET},  {"jar", TYPE_ZIP},      {"moz", TYPE_ZIP},      {"sar", TYPE_ZIP},
    {"zip", TYPE_ZIP},      {"z", TYPE_ZIP},        {"rar", TYPE_RAR},      {"gz", TYPE_GZIP_TAR},
    {"gzip", TYPE_GZIP_TAR}, {"tar", TYPE_GZIP_TAR}, {"tgz", TYPE_GZIP_TAR}, {"tz", TYPE_GZIP_TAR},
    {"taz", TYPE_GZIP_TAR}, {"tzb", TYPE_GZIP_TAR}, {"tpz", TYPE_GZIP_TAR}, {"txf", TYPE_GZIP_TAR},
    {"arj", TYPE_ARJ},      {"ace", TYPE_ACE},      {"lzh", TYPE_LHA},      {"lha", TYPE_LHA},
    {"lhw", TYPE_LHA},      {"lzw", TYPE_LHA},      {"lzs", TYPE_LHA},      {"lzx", TYPE_LHA},
};

} // namespace

bool ArchiveTypeForExtension(const char* extension, uint8_t& type)
{
    if (!extension)
        return false;
    for (const ExtensionType& row : ARCHIVE_EXTENSIONS) {
        if (std::strcmp(row.extension, extension) == 0) {
            type = row.type;
            return true;
        }
    }
    return false;
}

} // namespace ARCHIVE
