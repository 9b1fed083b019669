// The library document (stream "categories"), no namespace:
//
//   a                  root element, no attributes
//   b  g="n"           category, nested to any depth
//      c               name
//      d               creation time, "%X" of the low 32 bits of a time_t
//      f               comment (only when not empty)
//      b..., e...      sub-categories and entries, in the order added
//   e  g="n"           entry (a disc or an enrolled folder), children each
//                      present only when set: f comment, h label, i location,
//                      j year, k volume label, l scan depth, m capacity (MB),
//                      n tracks, o playing time (s), p media-type code,
//                      q artist, r album, s price, t catalogue number,
//                      u cover picture path, v genre, w type masks,
//                      x continuation parts, y folders, z files,
//                      a1 scan settings (a2 bits, a3 exceptions: a4 path, a5 bits)
//
// "g" is an unsigned 16-bit number (1..65535), unique among the "b" and "e"
// children of one parent: categories and entries share one range.
#pragma once

#include <cstdint>

namespace orbica::library {

// Indexes into CatalogShortNames.
inline constexpr int INDEX_ROOT = 0;          // "a"
inline constexpr int INDEX_CATEGORY = 1;      // "b"
inline constexpr int INDEX_NAME = 2;          // "c"
inline constexpr int INDEX_CREATED = 3;       // "d"
inline constexpr int INDEX_ENTRY = 4;         // "e"
inline constexpr int INDEX_COMMENT = 5;       // "f"
inline constexpr int INDEX_NUMBER = 6;        // "g"
inline constexpr int INDEX_LABEL = 7;         // "h"
inline constexpr int INDEX_LOCATION = 8;      // "i"
inline constexpr int INDEX_TRACKS = 13;       // "n"
inline constexpr int INDEX_MEDIA_TYPE = 15;   // "p"
inline constexpr int INDEX_PRICE = 18;        // "s"
inline constexpr int INDEX_COVER_SOURCE = 20; // "u": the source path of the cover picture
inline constexpr int INDEX_PART_COUNT = 23;   // "x"

inline constexpr const char* ELEMENT_ROOT = "a";
inline constexpr const char* ELEMENT_CATEGORY = "b";
inline constexpr const char* ELEMENT_ENTRY = "e";
inline constexpr const char* ATTR_NUMBER = "g";

// Largest number a category or entry can carry.
inline constexpr int MAX_CHILD_NUMBER = 65535;

// Media-type codes the totals look at.
inline constexpr int MEDIA_AUDIO_CD = 1;
inline constexpr int MEDIA_CD_EXTRA = 3;

// Media-type codes from this one on are enrolled folders, below it (from 1)
// discs; 0 or none is not known.
inline constexpr int FIRST_FOLDER_MEDIA_TYPE = 13;
inline constexpr bool IsDiscMediaType(int code) { return code >= 1 && code < FIRST_FOLDER_MEDIA_TYPE; }

// Upper bound on the continuation parts the stream operations walk; a larger
// "x" in a damaged catalogue must not make them loop for hours.
inline constexpr int MAX_CONTENT_PARTS = 65535;

} // namespace orbica::library
