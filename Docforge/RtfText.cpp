#include "Docforge/RtfText.h"

#include <array>
#include <cstdint>

namespace orbica::docforge {

namespace {

// The characters at 0x80-0x9F of code page 1252 (0: no character there).
constexpr std::array<char32_t, 32> CP1252_HIGH = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code page 1252 byte of c, or 0 when the code page lacks it.
unsigned char Cp1252Byte(char32_t c)
{
    // Here code page 1252 and Unicode agree. The euro sign, U+20AC, is found at index 0 of the
    // table and gives 0x80.
    if (c >= 0xA0 && c <= 0xFF)
        return static_cast<unsigned char>(c);
    for (size_t i = 0; i < CP1252_HIGH.size(); ++i)
        if (CP1252_HIGH[i] == c && c != 0)
            return static_cast<unsigned char>(0x80 + i);
    return 0;
}

// Decodes one code point at text[*i] and advances *i; U+FFFD for a
// malformed, overlong or surrogate sequence (one byte consumed).
char32_t NextCodePoint(std::string_view text, size_t* i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(*i);
    if (lead < 0x80) {
        ++*i;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) { length = 2; value = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; value = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; value = lead & 0x07; minimum = 0x10000; }
    // Catches a stray continuation byte and a sequence cut off by the end of the text, before the
    // loop could read past it.
    if (length == 0 || *i + static_cast<size_t>(length) > text.size()) {
        ++*i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(*i + static_cast<size_t>(k));
        // Only the lead byte is skipped, since the byte that broke the sequence may start a valid
        // character.
        if ((next & 0xC0) != 0x80) {
            ++*i;
            return 0xFFFD;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below the minimum 0x80 for two bytes, and is refused as overlong.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++*i;
        return 0xFFFD;
    }
    *i += static_cast<size_t>(length);
    return value;
}

void AppendHexByte(std::string& out, unsigned char b)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[b >> 4];
    out += digits[b & 15];
}

// \uN? with N the signed 16-bit value RTF expects.
void AppendUnicode(std::string& out, uint16_t unit)
{
    out += "\\u";
    out += std::to_string(static_cast<int16_t>(unit));
    out += '?';
}

void AppendNonAscii(std::string& out, char32_t c)
{
    if (unsigned char b = Cp1252Byte(c)) {
        AppendHexByte(out, b);
    } else if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        AppendUnicode(out, static_cast<uint16_t>(0xD800 + (v >> 10)));
        AppendUnicode(out, static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
        AppendUnicode(out, static_cast<uint16_t>(c));
    }
}

std::string Encode(std::string_view utf8, bool escape)
{
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8);
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = NextCodePoint(utf8, &i);
        if (c >= 0x80) {
            AppendNonAscii(out, c);
        } else if (!escape) {
            // Backslashes and braces pass through here, so the input can carry its own control
            // words.
            out += static_cast<char>(c);
        } else if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            // The space ends the control word; without it, following letters would be read as part
            // of its name.
            out += "\\tab ";
        } else if (c == '\n') {
            out += "\\line ";
        } else if (c == '\r') {
            // CR LF counts as one line break, not two.
            if (i < utf8.size() && utf8[i] == '\n')
                ++i;
            out += "\\line ";
        } else if (c >= 0x20 && c != 0x7F) {
            // Other control characters and DEL are dropped.
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

std::string RtfEscaped(std::string_view utf8) { return Encode(utf8, true); }

std::string RtfRaw(std::string_view utf8) { return Encode(utf8, false); }

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    // The result still points into the caller's text and must not outlive it.
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string FillPattern(std::string_view pattern, std::initializer_list<std::string_view> values)
{
    std::string out;
    out.reserve(pattern.size() + 64);
    auto value = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // %s and %d are treated alike and filled from left to right. Fields beyond the last value
        // stay as they are, extra values are ignored, and a "%d" inside an inserted value is not
        // filled, because only the pattern is scanned.
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd') &&
            value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace orbica::docforge
