/*
 * Turns search hits into the rows of the result list and into the paths a hit leads to. Row
 * building takes hits in order, reusing the place and label texts of the hit before, and picks
 * each field's name from one of three tables. The path functions split or join the stored texts at
 * the separator. Nothing is kept between calls.
 */
#include "reports/search/SearchResultText.h"

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/NodeLookup.h"

#include <array>

namespace {

constexpr int NAME_H = 7; // entry label

struct FieldName {
    uint8_t index;
    const char* name;
};

// Names of the library document's matched elements.
constexpr FieldName GENERAL_FIELDS[] = {
    {2, "Name"}, {5, "Comment"}, {7, "Label"}, {8, "Location"}, {9, "Year"}, {10, "Volume label"},
    {16, "Artist"}, {17, "Album"}, {19, "Catalogue number"}, {20, "Cover"}, {21, "Genre"},
};

// Names of the content document's matched elements.
constexpr FieldName CONTENT_FIELDS[] = {
    {2, "Name"}, {6, "ISRC"}, {9, "Performer"}, {10, "Composer"}, {11, "Songwriter"}, {17, "Title"},
    {18, "Artist"}, {19, "Album"}, {20, "Genre"}, {21, "Comment"}, {22, "Year"}, {23, "Lyrics"},
    {28, "Camera maker"}, {29, "Camera model"}, {36, "Company"}, {37, "Description"}, {39, "Languages"},
    {40, "Internal name"}, {41, "Copyright"}, {42, "Trademarks"}, {43, "Original file name"},
    {44, "Product name"}, {48, "Subject"}, {49, "Author"}, {50, "Keywords"}, {51, "Template"},
    {52, "Last author"}, {60, "Creator"}, {61, "Producer"}, {68, "Display name"},
};

// Names of the listing's matched elements.
constexpr FieldName ARCHIVE_FIELDS[] = {{2, "Archive comment"}, {5, "Name"}, {9, "Comment"}};

// The table decides which indexes have a name: one it lacks gives an empty text, even when names
// holds something there.
template <size_t N>
std::string Lookup(const FieldName (&table)[N], const std::vector<std::string>* names, uint8_t index)
{
    for (const FieldName& field : table) {
        if (field.index != index)
            continue;
        if (names && index < names->size() && !(*names)[index].empty())
            return (*names)[index];
        return field.name;
    }
    return {};
}

std::string StripLeading(std::string_view text)
{
    size_t first = 0;
    while (first < text.size() && text[first] == HIT_PATH_SEPARATOR)
        ++first;
    return std::string(text.substr(first));
}

} // namespace

std::string SearchFieldName(const SearchHit& hit, const SearchFieldNames& names)
{
    const uint8_t index = hit.FieldIndex();
    if (index == 0xFF)
        return {};
    // The same index means different fields per table: 5 is "Name" in a listing but "Comment" in
    // the library document. So the kind of hit is settled before the lookup.
    if (hit.inArchive)
        return Lookup(ARCHIVE_FIELDS, names.archive, index);
    if (hit.IsContentField())
        return Lookup(CONTENT_FIELDS, names.content, index);
    return Lookup(GENERAL_FIELDS, names.general, index);
}

std::vector<SearchResultRow> BuildSearchResultRows(const CCatalogXmlDoc& doc, const std::vector<SearchHit>& hits,
                                                   std::string_view libraryText, const SearchFieldNames& names)
{
    std::vector<SearchResultRow> rows;
    rows.reserve(hits.size());
    std::string place;
    std::string label;
    const SearchHit* previous = nullptr;
    for (const SearchHit& hit : hits) {
        const bool newPath = !previous || previous->categoryPath != hit.categoryPath;
        if (newPath)
            orbica::library::GetCategoryPathText(doc, &place, hit.categoryPath, "->", libraryText);
        // Entry numbers are compared only within one category path, so a new path forces a fresh
        // label even when the number is unchanged. Testing newPath first also keeps a null
        // previous from being read.
        if (newPath || previous->entryNumber != hit.entryNumber) {
            // Cleared first, so that a hit without a findable entry does not show the label of the
            // hit before.
            label.clear();
            if (hit.entryNumber != NO_ENTRY_NUMBER && hit.entryNumber != 0) {
                pugi::xml_node entry = orbica::library::FindDisc(doc, hit.categoryPath, hit.entryNumber);
                if (entry)
                    CCatalogXmlDoc::GetChildTextTrimmed(entry, &label, NAME_H, nullptr);
            }
        }
        previous = &hit;
        SearchResultRow row;
        row.place = label.empty() ? place : place + HIT_PATH_SEPARATOR + label;
        if (hit.inArchive)
            row.place += " <" + hit.archivePath + ">";
        row.field = SearchFieldName(hit, names);
        row.text = hit.text;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Writing | for the separator, "a|b|c" gives ("|a|b", "c"), and "|c" gives ("|", "c"). A text that
// already starts with the separator gets a second one: "|a|c" gives ("||a", "c"), unless the
// caller strips it.
std::pair<std::string, std::string> SplitHitPath(std::string_view text)
{
    const size_t last = text.rfind(HIT_PATH_SEPARATOR);
    if (last == std::string_view::npos)
        return {std::string(), std::string(text)};
    return {HIT_PATH_SEPARATOR + std::string(text.substr(0, last)), std::string(text.substr(last + 1))};
}

HitTarget GetHitTarget(const SearchHit& hit, bool stripLeading)
{
    const std::string text = stripLeading ? StripLeading(hit.text) : hit.text;
    const std::string archive = stripLeading ? StripLeading(hit.archivePath) : hit.archivePath;
    HitTarget target;
    // For an archive hit the first pair leads to the archive itself and the second to the item
    // inside it.
    target.listPair = SplitHitPath(hit.inArchive ? archive : text);
    if (hit.inArchive)
        target.archivePair = SplitHitPath(text);
    return target;
}

std::string GetHitDiskPath(const CCatalogXmlDoc& doc, const SearchHit& hit, std::string* location)
{
    std::string base = orbica::library::GetDiscLocation(doc, hit.categoryPath, hit.entryNumber);
    // Stops at one character, so a location of "/" is not emptied and taken for a missing one.
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    // Set before the empty check, so the caller's string is overwritten even when no path is
    // returned.
    if (location)
        *location = base;
    if (base.empty())
        return {};
    // A hit inside an archive names the archive file, as the item has no disk path of its own.
    const std::string relative = StripLeading(hit.inArchive ? hit.archivePath : hit.text);
    return relative.empty() ? base : base + "/" + relative;
}
