// UTF-8 and UTF-16 conversion, validation and sanitising.
//
// Core strings are UTF-8 std::string. Text that comes from outside (file
// names, tags, archive members) may hold bytes that are not UTF-8; every
// function here that produces UTF-8 produces valid UTF-8, with U+FFFD in place
// of what could not be decoded. Decoding replaces each maximal ill-formed
// subsequence by one U+FFFD (the Unicode recommended practice), so "\xE2\x82"
// gives one U+FFFD and "\xFF\xFE" gives two. Overlong forms, surrogate code
// points (U+D800..U+DFFF) and values above U+10FFFF are ill-formed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbica::text {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;
constexpr char32_t MAX_CODE_POINT = 0x10FFFF;

enum class ByteOrder {
    LittleEndian,
    BigEndian,
};

// True when bytes is well-formed UTF-8 (the empty text is).
bool IsValidUtf8(std::string_view bytes);

// True when every byte is below 0x80 (the empty text is). Inline: the
// search asks it of every text it compares.
inline bool IsAscii(std::string_view bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// bytes as valid UTF-8: well-formed sequences are kept, each ill-formed
// subsequence becomes U+FFFD. Returns the input unchanged when it is valid.
std::string SanitizeUtf8(std::string_view bytes);

// Decodes the code point at bytes[position] and advances position past it.
// An ill-formed subsequence gives U+FFFD and advances past that subsequence
// (at least one byte), so a loop over this always ends. position must be
// below bytes.size().
char32_t DecodeUtf8(std::string_view bytes, size_t& position);

// Decodes the code point at bytes[position] when a well-formed sequence
// starts there: returns its length in bytes and sets codePoint. Returns 0 and
// leaves codePoint alone when the bytes there are ill-formed (a truncated
// sequence at the end included). position must be below bytes.size().
// Inline: the XML writer and the loops here call it for every character.
inline size_t DecodeWellFormedUtf8(std::string_view bytes, size_t position, char32_t& codePoint)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + position;
    const size_t available = bytes.size() - position;
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    char32_t value = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead < 0xC2) {
        return 0; // a continuation byte, or the lead of an overlong pair
    } else if (lead < 0xE0) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead < 0xF0) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead < 0xF5) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (length > available || p[1] < low || p[1] > high)
        return 0;
    value = (value << 6) | (p[1] & 0x3F);
    for (size_t i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    codePoint = value;
    return length;
}

// Appends the UTF-8 form of codePoint; surrogates and values above U+10FFFF
// are appended as U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

// Code points of bytes (ill-formed parts as U+FFFD), and back.
std::u32string Utf8ToCodePoints(std::string_view bytes);
std::string CodePointsToUtf8(std::u32string_view codePoints);

// Number of code points in bytes, counting each ill-formed subsequence as one.
size_t CountCodePoints(std::string_view bytes);

// UTF-16 text to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-8 (sanitised on the way) to UTF-16.
std::u16string Utf8ToUtf16(std::string_view bytes);

// UTF-16 code units stored as bytes in the given order, to UTF-8. A trailing
// odd byte becomes U+FFFD. Decoding stops at the first U+0000 when
// stopAtNul is set (fixed-size fields padded with zeros).
std::string Utf16BytesToUtf8(const void* data, size_t size, ByteOrder order, bool stopAtNul = false);

// The same for a string_view of raw bytes.
inline std::string Utf16BytesToUtf8(std::string_view bytes, ByteOrder order, bool stopAtNul = false)
{
    return Utf16BytesToUtf8(bytes.data(), bytes.size(), order, stopAtNul);
}

// UTF-8 text as UTF-16 code units serialised in the given order (no BOM).
std::string Utf8ToUtf16Bytes(std::string_view text, ByteOrder order);

// ISO-8859-1 bytes to UTF-8 (every byte is the code point of its value).
std::string Latin1ToUtf8(std::string_view bytes);

} // namespace orbica::text
