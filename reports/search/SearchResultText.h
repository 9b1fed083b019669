// What the search-result list shows of each hit and where a hit leads,
// without the list: the place, the field's name, the matched text, and the
// folder and item pairs that the files and archive panes are given.
#pragma once

#include "reports/search/SearchHit.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CCatalogXmlDoc;

// Column texts of one hit row.
struct SearchResultRow {
    std::string place; // categories joined by "->", "\" and the entry's label; for archive hits " <archive>"
    std::string field; // the matched field's name; empty when unknown
    std::string text;  // the matched text or the item's path
};

// The interface language's names of the fields, by short-name index; a
// table left null, or an index it has no name for, reads the built-in
// English name.
struct SearchFieldNames {
    const std::vector<std::string>* general = nullptr; // library document
    const std::vector<std::string>* content = nullptr; // content documents
    const std::vector<std::string>* archive = nullptr; // archive listings
};

// Rows for hits in their order. The category path text is looked up once per
// change of path, the label once per change of entry; an empty path reads
// libraryText; a hit whose entry is missing shows its categories alone.
std::vector<SearchResultRow> BuildSearchResultRows(const CCatalogXmlDoc& doc, const std::vector<SearchHit>& hits,
                                                   std::string_view libraryText, const SearchFieldNames& names = {});

// The name of a hit's field: the library document's names for catalogue
// hits, the content document's for content hits, the listing's for archive
// hits; empty for an index without a name.
std::string SearchFieldName(const SearchHit& hit, const SearchFieldNames& names = {});

// (a "\" and the text before the last "\", the text after it); (empty, the
// whole text) when there is no "\".
std::pair<std::string, std::string> SplitHitPath(std::string_view text);

// Where going to a hit leads: the pair (folder, item) for the files pane and
// the pair for the archive pane (both empty unless an archive hit). With
// stripLeading the leading "\" of the stored texts are removed first.
struct HitTarget {
    std::pair<std::string, std::string> listPair;
    std::pair<std::string, std::string> archivePair;
};
HitTarget GetHitTarget(const SearchHit& hit, bool stripLeading);

// The file on disk that a hit names: the entry's location with trailing
// separators removed, "/" and the matched text without its leading "\" (as
// a path of this system: "\" becomes "/"). Empty without a location.
std::string GetHitDiskPath(const CCatalogXmlDoc& doc, const SearchHit& hit, std::string* location);
