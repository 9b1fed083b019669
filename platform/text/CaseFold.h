// Case mapping and case-insensitive comparison of UTF-8 text, through
// utf8proc's Unicode tables.
//
// FoldCase applies full Unicode case folding ("Straße" and "STRASSE" fold to
// the same text), the basis of every case-insensitive comparison here.
// Ill-formed input is sanitised first (U+FFFD). The Ascii* forms touch A-Z
// and a-z only and leave every other byte as it is.
#pragma once

#include <string>
#include <string_view>

namespace orbica::text {

// Full Unicode case folding of text.
std::string FoldCase(std::string_view text);

// Lower and upper case of text, code point by code point (simple mappings,
// so the length in code points does not change).
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

// Simple (one to one) mappings of one code point.
char32_t ToLowerCodePoint(char32_t codePoint);
char32_t ToUpperCodePoint(char32_t codePoint);
// Simple case folding of one code point: the code point every case variant
// of it maps to (for comparisons character by character).
char32_t FoldCodePoint(char32_t codePoint);

// <0, 0, >0 as the folded forms of a and b compare byte by byte.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// A-Z to a-z (and back) only.
std::string AsciiToLower(std::string_view text);
std::string AsciiToUpper(std::string_view text);
bool AsciiEqualsNoCase(std::string_view a, std::string_view b);

} // namespace orbica::text
