// Pattern routine of the document readers (internal).
#pragma once

#include "OrbicaMedia/MediaText.h"

#include <cstddef>

namespace orbica::media {

// Matches pattern (groups in braces, "*" and "+" greedy, "*?" lazy, "." any
// character including line ends, "\" before a brace, parenthesis or backslash
// makes it literal) against text and stores its first group in output.
//
// text holds `length` code units: 8-bit characters when wide is 0, UTF-16 units
// (host order) otherwise; it also ends at its first zero. The match ignores
// case unless caseSensitive is non-zero. In the copy, characters below U+0020
// other than TAB, LF and CR become a blank (UTF-16) or "." (8-bit, which also
// turns bytes above 0x7F into "."); an 8-bit copy is then converted through
// the ANSI code page.
//
// Returns 1 and sets output on a match with a group; 0 and leaves output
// untouched when the pattern does not compile or does not match.
int ExtractFirstGroup(const void* text, size_t length, const char* pattern, MediaText& output, int wide,
                      int caseSensitive);

} // namespace orbica::media
