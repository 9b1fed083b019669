// Conversion between UTF-8 and legacy code pages, through iconv.
//
// Encodings are named as iconv names them ("windows-1252", "CP437",
// "ISO-8859-2", "UTF-16LE", "SHIFT_JIS"; case does not matter) or by their
// numeric Windows code page (1252, 437, 932, 65001, ...), which
// CodePageEncodingName maps onto an iconv name.
//
// The lenient forms (ToUtf8) never fail on bad bytes: a byte sequence that is
// not valid in the source encoding becomes U+FFFD and conversion goes on with
// the next byte. The strict forms report the first bad sequence as an Error
// with its byte offset. An encoding that iconv does not know is an
// Unsupported error in both forms (the lenient form then returns the bytes
// sanitised as UTF-8, so the caller still has something to show).
//
// Thread safety: every function may be called from any thread; conversion
// descriptors are cached per thread.
#pragma once

#include "platform/core/Error.h"

#include <string>
#include <string_view>

namespace orbica::text {

// The code page that stands for the Windows "ANSI" code page of the program
// (8-bit texts of documents and tags without a declared encoding).
constexpr unsigned ANSI_CODE_PAGE = 1252;
// The "OEM" code page (names in DOS-era archives).
constexpr unsigned OEM_CODE_PAGE = 437;
constexpr unsigned UTF8_CODE_PAGE = 65001;
constexpr unsigned UTF16LE_CODE_PAGE = 1200;
constexpr unsigned UTF16BE_CODE_PAGE = 1201;

// iconv name of a numeric Windows code page: 1252 -> "CP1252", 28591 ->
// "ISO-8859-1", 65001 -> "UTF-8", 1200 -> "UTF-16LE", 932 -> "CP932", ...;
// an unknown number n gives "CP<n>" (which iconv may or may not know).
std::string CodePageEncodingName(unsigned codePage);

// True when iconv can convert from encoding to UTF-8.
bool IsKnownEncoding(std::string_view encoding);

// Lenient: bytes in encoding to UTF-8. *error (when given) is set to
// Unsupported for an unknown encoding, else left Ok.
std::string ToUtf8(std::string_view bytes, std::string_view encoding, Error* error = nullptr);
std::string ToUtf8(std::string_view bytes, unsigned codePage, Error* error = nullptr);

// Strict: bytes in encoding to UTF-8; Corrupt (with the offset) at the first
// invalid or incomplete sequence, Unsupported for an unknown encoding.
Error ConvertToUtf8(std::string_view bytes, std::string_view encoding, std::string& out);

// Strict: UTF-8 text to encoding. Characters that the target cannot hold are
// replaced by "?" when substitute is set, else they are a Corrupt error at
// their byte offset in text. Invalid UTF-8 in text is a Corrupt error.
Error ConvertFromUtf8(std::string_view text, std::string_view encoding, std::string& out,
                      bool substitute = true);

// Shorthands for the program's ANSI code page.
inline std::string AnsiToUtf8(std::string_view bytes) { return ToUtf8(bytes, ANSI_CODE_PAGE); }

} // namespace orbica::text
