#include "OrbicaDecomp/ArchiveListers.h"

#include "OrbicaDecomp/ArchiveNames.h"

namespace ARCHIVE {

namespace {

// The one place where a type code meets its lister. The order is the order
// in which an unknown type tries them.
const ArchiveListerEntry LISTERS[] = {
    {TYPE_CABINET, "cabinet", &ListCabinet},
    {TYPE_ZIP, "zip", &ListZip},
    {TYPE_RAR, "rar", &ListRar},
    {TYPE_GZIP_TAR, "gzip/tar", &ListGzipTar},
    {TYPE_ARJ, "arj", &ListArj},
    {TYPE_ACE, "ace", &ListAce},
    {TYPE_LHA, "lha", &ListLha},
};

} // namespace

const ArchiveListerEntry* ArchiveListerTable(size_t& count)
{
    count = sizeof(LISTERS) / sizeof(LISTERS[0]);
    return LISTERS;
}

const ArchiveListerEntry* FindArchiveLister(uint8_t type)
{
    for (const ArchiveListerEntry& entry : LISTERS) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

} // namespace ARCHIVE
