// Text helpers shared by the readers of libOrbicaMedia (internal). Every text
// that a reader stores in a record passes through one of these, so that the
// records hold valid UTF-8 without the control characters XML cannot carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orbica::media {

// 8-bit text of a file in the library's code page (MediaSettings) to UTF-8.
// Bytes the code page does not map become U+FFFD.
std::string AnsiToUtf8(std::string_view bytes);

// ISO-8859-1 bytes to UTF-8 (ID3v2 encoding 0 names this code page).
std::string Latin1ToUtf8(std::string_view bytes);

// UTF-16 code units in the given byte order to UTF-8; an odd last byte is
// dropped, unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// UTF-8 as found in a file: invalid sequences become U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);

// Replaces the characters XML 1.0 cannot hold (controls below U+0020 other
// than TAB, LF and CR; U+FFFE, U+FFFF) by U+FFFD. The input must be UTF-8.
std::string ReplaceXmlForbidden(std::string_view utf8);

// Drops trailing blanks (space, TAB, CR, LF) and zeros.
std::string TrimRight(std::string_view text);

// The decimal number at the start of text (after blanks, with an optional
// sign), as the C library reads it; 0 when there is none. Clamped to the
// range of a signed 32-bit number.
int32_t LeadingNumber(std::string_view text);

// The decimal number that begins at the first digit of text; 0 when there
// is no digit. Clamped like LeadingNumber.
int32_t FirstNumber(std::string_view text);

// "%02d:%02d" below one hour, "%02d:%02d:%02d" from one hour on.
std::string FormatPlayingTime(int64_t seconds);

// Hands the out-of-memory message to the error hook, if one is set.
void ShowOutOfMemoryMessage();

} // namespace orbica::media
