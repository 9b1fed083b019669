// Totals over the library document: entries per category, categories and
// entries of the whole library, the sum of the prices, the audio tracks, and
// an entry's number of content parts. Counts are 64-bit.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibraryStreamNames.h"

#include <pugixml.hpp>

#include <cstdint>

namespace orbica::library {

// Numbered entries (an "e" with a "g") directly in category; 0 for an empty node.
int64_t CountDiscsInNode(const pugi::xml_node& category);
// The same for the category at path; 0 for the empty path.
int64_t CountDiscsInCategory(const CCatalogXmlDoc& doc, const CategoryPath& path);

// All categories of the library, and all numbered entries: those in every
// category and those directly under the root.
void CountCategoriesAndDiscs(const CCatalogXmlDoc& doc, int64_t* categories, int64_t* discs);
// What one element below root adds to those counts, for a walk that counts
// on the way: a category, or a numbered entry of root or of a category.
void CountTowardsTotals(const pugi::xml_node& element, const pugi::xml_node& root, int64_t* categories,
                        int64_t* discs);

// Sum of the prices "s" of the entries below node (the root when node is
// empty): its children only, or at any depth. Each price is read as a
// decimal number (leading blanks skipped, reading stops at the first
// character that does not fit, nothing readable counts 0) and summed in whole
// cents, so the total is exact for prices of up to two decimals.
double SumPrices(const CCatalogXmlDoc& doc, const pugi::xml_node& node, bool directOnly);
// The same sum in cents.
int64_t SumPriceCents(const CCatalogXmlDoc& doc, const pugi::xml_node& node, bool directOnly);

// Audio tracks of the audio CDs ("p" exactly "1": their "n") and CD-Extras
// ("p" exactly "3": their "n" less the data track) below node.
int64_t CountAudioTracks(const CCatalogXmlDoc& doc, const pugi::xml_node& node, bool directOnly);

// The entry's number of continuation parts ("x"), 0 when it has none, does
// not exist or the value is not positive; at most MAX_CONTENT_PARTS.
int GetDiscPartCount(const CCatalogXmlDoc& doc, const CategoryPath& path, uint16_t n);
int GetDiscPartCount(const pugi::xml_node& entry);

// The C library's integer reading of a text: leading white space, an
// optional sign, then decimal digits; 0 when there are none. Clamped to the
// 32-bit range.
int ParseCInteger(std::string_view text);

} // namespace orbica::library
