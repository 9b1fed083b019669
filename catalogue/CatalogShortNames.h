// The element names of the catalogue documents.
//
// Every element of the library document and of the content documents has a
// name of one or two letters; operations take them as indexes into this
// table. The same index means different things in the two document kinds.
//
//   indexes   names
//   0..25     "a" .. "z"
//   26..34    "a1" .. "a9"
//   35..44    "b0" .. "b9"
//   45..54    "c0" .. "c9"
//   55..64    "d0" .. "d9"
//   65..68    "e0" .. "e3"
#pragma once

#include <string_view>

inline constexpr int CatalogShortNamesCount = 69;

extern const char* const CatalogShortNames[CatalogShortNamesCount];

// The name of an index, or an empty view for an index outside the table.
std::string_view CatalogShortName(int index);
