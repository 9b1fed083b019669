// UTF-8 text turned into RTF text of a document in code page 1252: each
// character is written as itself (printable ASCII), as \'hh (the other
// characters of code page 1252) or as \uN? (every other character, those
// beyond the 16-bit range as two surrogates), so Cyrillic, CJK and emoji
// survive and no byte of the output can be taken for a brace or backslash
// it was not meant to be.
#pragma once

#include <string>
#include <string_view>

namespace orbica::docforge {

// A value for the document: "\", "{" and "}" escaped; a tab becomes \tab,
// a line break \line, other control characters are left out. Malformed
// UTF-8 bytes are written as U+FFFD.
std::string RtfEscaped(std::string_view utf8);

// RTF the stylesheet wrote itself: control words and braces kept as they
// are; only characters beyond ASCII are encoded as above.
std::string RtfRaw(std::string_view utf8);

// White space removed at both ends (ASCII blanks, tabs, line breaks).
std::string_view Trimmed(std::string_view text);

// pattern with each "%s" or "%d" replaced by the next value, in order; a
// "%" inside a value stays as it is.
std::string FillPattern(std::string_view pattern, std::initializer_list<std::string_view> values);

} // namespace orbica::docforge
