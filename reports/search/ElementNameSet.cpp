#include "reports/search/ElementNameSet.h"

#include "OrbicaDecomp/ArchiveNames.h"
#include "catalogue/CatalogShortNames.h"
#include "reports/search/SearchCriteria.h"

#include <initializer_list>

namespace {

// Index of a short name in CatalogShortNames ("a" 0 .. "z" 25, "a1" 26 ...).
constexpr int CONTENT_FOLDER = 0;  // "a"
constexpr int CONTENT_FILE = 1;    // "b"
constexpr int CONTENT_NAME = 2;    // "c"
constexpr int CONTENT_DATE = 3;    // "d"
constexpr int CONTENT_SIZE = 4;    // "e"

// 69 names x 1.2 + 0.5, made odd: buckets enough that a lookup is one probe.
constexpr size_t CONTENT_MAP_BUCKETS = 83;
constexpr size_t ARCHIVE_MAP_BUCKETS = 26;

void AddFields(ElementFieldMap* map, std::initializer_list<int> indexes)
{
    for (int index : indexes)
        map->emplace(CatalogShortName(index), static_cast<uint8_t>(index));
}

} // namespace

void BuildContentFieldMap(uint16_t bits, ElementFieldMap* map)
{
    map->clear();
    map->reserve(CONTENT_MAP_BUCKETS);
    if (bits & SEARCH_IN_NAMES)
        AddFields(map, {2, 68});                  // "c", "e3"
    if (bits & SEARCH_IN_TRACKS)
        AddFields(map, {6, 9, 10, 11, 17});       // "g", "j", "k", "l", "r"
    if (bits & SEARCH_IN_PICTURES)
        AddFields(map, {21, 28, 29});             // "v", "a3", "a4"
    if (bits & SEARCH_IN_AUDIO_TAGS) {
        AddFields(map, {18, 19, 20, 22, 23});     // "s", "t", "u", "w", "x"
        if (!(bits & SEARCH_IN_TRACKS))
            AddFields(map, {17});                 // "r" title
        if (!(bits & SEARCH_IN_PICTURES))
            AddFields(map, {21});                 // "v" comment
    }
    if (bits & SEARCH_IN_PROPERTIES)
        AddFields(map, {36, 37, 39, 40, 41, 42, 43, 44, // "b1", "b2", "b4" .. "b9"
                        48, 49, 50, 51, 52,             // "c3" .. "c7"
                        60, 61});                       // "d5", "d6"
}

void BuildArchiveFieldMap(ElementFieldMap* map)
{
    map->clear();
    map->reserve(ARCHIVE_MAP_BUCKETS);
    for (ARCHIVE::SimpleXSDName index :
         {ARCHIVE::NAME_ARCHIVE_COMMENT, ARCHIVE::NAME_ENTRY_NAME, ARCHIVE::NAME_ENTRY_COMMENT})
        map->emplace(ARCHIVE::SimpleXSDNames[index], static_cast<uint8_t>(index));
}

ElementNameSet ContentNameSet(const ElementFieldMap* map)
{
    ElementNameSet set;
    set.names = CatalogShortNames;
    set.nameCount = CatalogShortNamesCount;
    set.nameIndex = CONTENT_NAME;
    set.dateIndex = CONTENT_DATE;
    set.sizeIndex = CONTENT_SIZE;
    set.folderIndex = CONTENT_FOLDER;
    set.fileIndex = CONTENT_FILE;
    set.map = map;
    return set;
}

ElementNameSet ArchiveNameSet(const ElementFieldMap* map)
{
    ElementNameSet set;
    set.names = ARCHIVE::SimpleXSDNames;
    set.nameCount = ARCHIVE::SIMPLE_XSD_NAME_COUNT;
    set.nameIndex = ARCHIVE::NAME_ENTRY_NAME;
    set.dateIndex = ARCHIVE::NAME_TIME;
    set.sizeIndex = ARCHIVE::NAME_SIZE;
    set.folderIndex = ARCHIVE::NAME_FOLDER;
    set.fileIndex = ARCHIVE::NAME_FILE;
    set.map = map;
    return set;
}
