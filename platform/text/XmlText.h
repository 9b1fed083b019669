// Characters that XML 1.0 allows, and cleaning of text before it enters an
// XML document.
//
// XML 1.0 allows U+0009, U+000A, U+000D, U+0020..U+D7FF, U+E000..U+FFFD and
// U+10000..U+10FFFF; every other code point (the C0 controls, U+FFFE, U+FFFF)
// cannot appear in a document, not even as a character reference.
#pragma once

#include <string>
#include <string_view>

namespace orbica::text {

inline bool IsXmlChar(char32_t codePoint)
{
    if (codePoint < 0x20)
        return codePoint == 0x09 || codePoint == 0x0A || codePoint == 0x0D;
    if (codePoint <= 0xD7FF)
        return true;
    if (codePoint < 0xE000)
        return false;
    if (codePoint <= 0xFFFD)
        return true;
    return codePoint >= 0x10000 && codePoint <= 0x10FFFF;
}

// True when text is valid UTF-8 made only of characters XML 1.0 allows.
bool IsXmlClean(std::string_view text);

// text as valid UTF-8 in which every character that XML 1.0 forbids, and
// every ill-formed byte sequence, is replaced by replacement (U+FFFD by
// default). Returns text unchanged when it is clean already.
std::string ReplaceXmlForbidden(std::string_view text, char32_t replacement = 0xFFFD);

// The same, but forbidden characters are dropped; ill-formed sequences still
// become U+FFFD.
std::string RemoveXmlForbidden(std::string_view text);

} // namespace orbica::text
