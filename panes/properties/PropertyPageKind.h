// The six property pages and which one a node of the library tree gets.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/CTreePosition.h"

#include <pugixml.hpp>

#include <string_view>

namespace orbica::panes {

enum class PropertyPageKind : int {
    Library = 0,
    Category = 1,
    DataDisc = 2,  // every media-type code not named below, and a missing one
    AudioDisc = 3, // code 1
    ExtraDisc = 4, // code 3 (CD-Extra)
    Folder = 5,    // codes 13 to 18 (enrolled folders)
};

inline constexpr int PROPERTY_PAGE_COUNT = 6;

// The page's name, the stem of its resource file: "prop_lib", "prop_cat",
// "prop_datacd", "prop_audiocd", "prop_extracd", "prop_folder".
std::string_view PropertyPageName(PropertyPageKind kind);

// The entry page for a media-type code.
PropertyPageKind PageKindForMediaType(int mediaType);

// A node of the library with the page it gets.
struct PropertyNode {
    PropertyPageKind kind = PropertyPageKind::Library;
    int mediaType = 2;       // the entry's "p" (leading digits, 0 without); 2 when none
    pugi::xml_node node;     // the category or entry element; empty for the library or when not found
    bool found = false;      // the library page, or a node that exists
};

// The node at position and its page. A category position gives the category
// page, an entry its entry page (the data-disc page when it does not exist),
// the library position the library page. A category position with an empty
// path is the library.
PropertyNode ResolvePropertyNode(const CCatalogXmlDoc& doc, const CTreePosition& position);

} // namespace orbica::panes
