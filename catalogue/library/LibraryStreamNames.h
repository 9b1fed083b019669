// Names of a library file's streams.
//
// The root storage of a library holds the catalogue stream "categories" and,
// for every entry, streams named after the entry's place: P is the entry's
// category path, each number as decimal text, joined by "-" (empty for an
// entry directly under the root), n the entry's number, k a continuation
// part's number.
//
//   stream          name                  example (entry 3 of category 1/2)
//   content         "col" P "-" n ".xml"   col1-2-3.xml   (root entry 7: col-7.xml)
//   content part k  "col" P "-" n "-" k    col1-2-3-1
//   cover picture   "img" P "-" n          img1-2-3
//   thumbnails      "thu" P "-" n          thu1-2-3
//   archive lists   "arc" P "-" n          arc1-2-3
//
// The "-" n part is left out when n is 0. An element name holds at most 31
// characters (MAX_STREAM_NAME_LENGTH); the builders never shorten a name, so
// callers that create or rename streams check the length first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbica::library {

// A category path: the numbers ("g") of the nested categories from the top
// down; the empty path names the root element "a".
using CategoryPath = std::vector<uint16_t>;

inline constexpr std::string_view CATEGORIES_STREAM = "categories";
inline constexpr size_t MAX_STREAM_NAME_LENGTH = 31;

// The numbers of path as decimal texts joined by separator ("1-2").
std::string JoinCategoryPath(const CategoryPath& path, std::string_view separator);

// "col" P ("-" n, when n is not 0) ".xml".
std::string ContentStreamName(const CategoryPath& path, uint16_t n);
// "col" P ("-" n "-" k, when n is not 0).
std::string GetContentPartStreamName(const CategoryPath& path, uint16_t n, uint32_t k);
// "img", "thu" or "arc" followed by P ("-" n, when n is not 0).
std::string GetImageStreamName(const CategoryPath& path, uint16_t n);
std::string GetThumbnailStreamName(const CategoryPath& path, uint16_t n);
std::string GetArchiveStreamName(const CategoryPath& path, uint16_t n);

// True when a name fits into a compound-file element name.
inline bool FitsStreamName(std::string_view name) { return name.size() <= MAX_STREAM_NAME_LENGTH; }

} // namespace orbica::library
