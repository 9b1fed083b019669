// The entry content document and its side streams.
//
// Streams of entry n in category path P (names from LibraryStreamNames.h):
//
//   stream        name              content
//   main          "col" P "-" n ".xml"   XML, root "a1" i = media-type code
//   part k        "col" P "-" n "-" k    XML, root "a1" i = "-1", first child "e2"
//   thumbnails    "thu" P "-" n          records: u32 LE count, encoded picture
//   archives      "arc" P "-" n          records: u32 LE count, listing XML
//
// Content XML is UTF-8 with a declaration, no indentation; the root carries
// xmlns = "urn:CDs". A text holding "<", ">" or "&" is one CDATA section
// (split at "]]>"); characters XML cannot carry are written as U+FFFD.
//
//   a1            root: b (files), a (folders), e1 (part list, last, when parts exist)
//   a             folder: c name, d time, d7 part number (when moved), b/a children
//   b             file: c name, e size, d time, then the children of its reading
//   e1/d8         one per part: d9 folder path (names joined by "\"), e0 part number
//   e2            a part's folder path
//
// Sizes ("e") are written as full 64-bit decimals; offsets ("y", "a9") as
// upper-case hexadecimal of the 64-bit offset; times ("d") as "%X" of the
// seconds since 1970-01-01 UTC, "0" for a time before 1970.
#pragma once

#include "platform/core/Error.h"
#include "platform/storage/ByteStream.h"
#include "platform/xml/SaxReader.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orbica::enrol {

inline constexpr std::string_view CONTENT_NAMESPACE = "urn:CDs";
inline constexpr std::string_view CONTENT_PREFIX = "a:";
inline constexpr int32_t PART_MEDIA_CODE = -1;
// The deepest folder level whose contents are listed (the root is level 1).
// A listed folder of level L is an "a" element at depth L, the children of
// its files lie at depth L + 1 + 1, and so do the name and time of a folder
// one level further down that is written without its contents: the whole
// document stays within the nesting every reader of it accepts.
inline constexpr int MAX_LISTED_LEVEL = static_cast<int>(xml::SAX_MAX_DEPTH) - 2;
// A folder whose own pending items exceed this moves to a continuation part.
inline constexpr uint64_t MAX_INLINE_ITEMS = 1000;
// Thumbnails fit this box (pixels), the aspect kept.
inline constexpr int THUMBNAIL_BOX = 64;

// Element names of the content document.
namespace content {
inline constexpr std::string_view ROOT = "a1";
inline constexpr std::string_view FOLDER = "a";
inline constexpr std::string_view FILE = "b";
inline constexpr std::string_view NAME = "c";
inline constexpr std::string_view TIME = "d";
inline constexpr std::string_view SIZE = "e";
inline constexpr std::string_view PART_NUMBER = "d7";
inline constexpr std::string_view PART_LIST = "e1";
inline constexpr std::string_view PART = "d8";
inline constexpr std::string_view PART_PATH = "d9";
inline constexpr std::string_view PART_INDEX = "e0";
inline constexpr std::string_view PART_FOLDER = "e2";
inline constexpr std::string_view DISPLAY_NAME = "e3";
inline constexpr std::string_view THUMBNAIL = "y";
inline constexpr std::string_view DIMENSION = "z";
inline constexpr std::string_view BITS = "h";
inline constexpr std::string_view ARCHIVE = "a9";
inline constexpr std::string_view DOCUMENT_KIND = "c2";
} // namespace content

// "%X" of seconds since 1970 (UTC); "0" for negative times.
std::string FormatContentTime(int64_t secondsSince1970);
// Upper-case hexadecimal without leading zeros ("%X" of 64 bits).
std::string FormatHex(uint64_t value);
// "z": "%X" of (height & 0xFFFF) << 16 | (width & 0xFFFF).
std::string FormatDimension(int width, int height);

// Kinds of encoded thumbnails, told by their first bytes.
enum class ThumbnailKind { Unknown, Png, Jpeg };
ThumbnailKind DetectThumbnailKind(std::string_view bytes);

// Largest thumbnail record a reader accepts (a record is a small picture;
// a larger count is damage).
inline constexpr uint32_t MAX_THUMBNAIL_BYTES = 16u << 20;

// Appends one record (u32 LE count, then the bytes) at the end of stream;
// *offset receives the record's start. InvalidArgument for pictures larger
// than MAX_THUMBNAIL_BYTES.
Error AppendThumbnailRecord(storage::ByteStream& stream, std::string_view encoded, uint64_t* offset);
// Reads the record at offset: Truncated when the count or the bytes run
// past the stream's end, Corrupt for a count over MAX_THUMBNAIL_BYTES.
Error ReadThumbnailRecord(storage::ByteStream& stream, uint64_t offset, std::string& out);

} // namespace orbica::enrol
