#include "platform/text/CaseFold.h"

#include "platform/text/Utf8.h"

#include <utf8proc.h>

#include <cstdlib>
#include <cstring>

namespace orbica::text {
namespace {

template <typename Mapping>
std::string MapCodePoints(std::string_view text, Mapping mapping)
{
    std::string out;
    out.reserve(text.size());
    size_t position = 0;
    while (position < text.size())
        AppendUtf8(out, mapping(DecodeUtf8(text, position)));
    return out;
}

} // namespace

std::string FoldCase(std::string_view text)
{
    if (IsAscii(text))
        return AsciiToLower(text);
    const std::string valid = SanitizeUtf8(text);
    utf8proc_uint8_t* folded = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()),
                     static_cast<utf8proc_ssize_t>(valid.size()), &folded, UTF8PROC_CASEFOLD);
    if (length < 0 || !folded) {
        // Only out of memory gets here, as the input is valid UTF-8: fold
        // code point by code point instead.
        std::free(folded);
        return MapCodePoints(valid, FoldCodePoint);
    }
    std::string out(reinterpret_cast<const char*>(folded), static_cast<size_t>(length));
    std::free(folded);
    return out;
}

std::string ToLower(std::string_view text)
{
    if (IsAscii(text))
        return AsciiToLower(text);
    return MapCodePoints(text, ToLowerCodePoint);
}

std::string ToUpper(std::string_view text)
{
    if (IsAscii(text))
        return AsciiToUpper(text);
    return MapCodePoints(text, ToUpperCodePoint);
}

char32_t ToLowerCodePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c > MAX_CODE_POINT)
        return c;
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

char32_t ToUpperCodePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    if (c > MAX_CODE_POINT)
        return c;
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

char32_t FoldCodePoint(char32_t c)
{
    // Upper then lower joins the variants that lower case alone keeps apart
    // (final sigma, long s, the Kelvin sign all end up at their plain letter).
    return ToLowerCodePoint(ToUpperCodePoint(c));
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::string foldedA = FoldCase(a);
    const std::string foldedB = FoldCase(b);
    return foldedA.compare(foldedB);
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (IsAscii(a) && IsAscii(b))
        return AsciiEqualsNoCase(a, b);
    return CompareNoCase(a, b) == 0;
}

std::string AsciiToLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return out;
}

std::string AsciiToUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return out;
}

bool AsciiEqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace orbica::text
