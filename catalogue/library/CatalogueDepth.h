// How deeply a library document nests, measured without recursion.
//
// Every walk of the catalogue (the library tree, totals, moves, search, the
// browsing panes) follows the nesting of its categories, several of them by
// recursion. A catalogue nested deeper than MAX_CATEGORY_DEPTH is refused as
// damaged when the library opens, and no change makes one deeper, so no walk
// ever goes past these limits.
#pragma once

#include <pugixml.hpp>

namespace orbica::library {

// Categories inside categories, the top level counted as 1. Entries cannot
// lie deeper than their stream names allow (about 14 levels), so this bound
// only stops damaged or hostile files.
inline constexpr int MAX_CATEGORY_DEPTH = 256;
// Elements below the root: the categories plus what an entry nests inside
// itself (scan settings, their exceptions, their paths) with room to spare.
inline constexpr int MAX_CATALOGUE_ELEMENT_DEPTH = MAX_CATEGORY_DEPTH + 16;

struct CatalogueDepth {
    int categories = 0; // deepest nesting of categories ("b" in "b")
    int elements = 0;   // deepest element below root (its children are 1)
};

// The depths below root. The walk stops early, with a result over the limit,
// once either depth exceeds its MAX_ value.
CatalogueDepth MeasureCatalogueDepth(const pugi::xml_node& root);

// Levels of categories at and below category (1 for one without
// sub-categories), for the check of a move; stops past MAX_CATEGORY_DEPTH.
int CategoryHeight(const pugi::xml_node& category);

} // namespace orbica::library
