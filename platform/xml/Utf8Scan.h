// Decoding of one UTF-8 character, shared by the text rules and the writer.
// Internal to the XML layer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbica::xml::detail {

// Decodes the character at text[0] (size > 0 bytes available). Returns its
// length in bytes and sets codePoint, or returns 0 when the bytes there are
// not a well-formed UTF-8 sequence (overlong forms, surrogates and values past
// U+10FFFF included).
inline size_t DecodeUtf8(const unsigned char* text, size_t size, uint32_t& codePoint)
{
    const unsigned char lead = text[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t value = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (length > size)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char byte = text[i];
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF))
            return 0;
        value = (value << 6) | (byte & 0x3F);
    }
    codePoint = value;
    return length;
}

// Characters of XML 1.0 (the production Char).
inline bool IsXmlChar(uint32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c <= 0xD7FF)
        return true;
    if (c < 0xE000)
        return false;
    if (c <= 0xFFFD)
        return true;
    return c >= 0x10000 && c <= 0x10FFFF;
}

inline constexpr char REPLACEMENT_CHARACTER[] = "\xEF\xBF\xBD";

} // namespace orbica::xml::detail
