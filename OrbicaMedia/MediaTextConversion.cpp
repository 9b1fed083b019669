// Text conversions of the media readers, on the text layer (iconv for the
// 8-bit code page, our own UTF-8 and UTF-16 decoding).
#include "OrbicaMedia/MediaTextConversion.h"
#include "OrbicaMedia/MediaSettings.h"

#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"
#include "platform/text/XmlText.h"

#include <cstdint>
#include <cstdio>

namespace orbica::media {

std::string Latin1ToUtf8(std::string_view bytes) { return text::Latin1ToUtf8(bytes); }

std::string AnsiToUtf8(std::string_view bytes)
{
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && static_cast<uint8_t>(c) < 0x80;
    if (ascii)
        return std::string(bytes);
    Error error;
    std::string out = text::ToUtf8(bytes, AnsiCodePage(), &error);
    if (error)
        return text::ToUtf8(bytes, DEFAULT_ANSI_CODE_PAGE);
    return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    if (bytes.size() % 2)
        bytes.remove_suffix(1);
    return text::Utf16BytesToUtf8(bytes, bigEndian ? text::ByteOrder::BigEndian : text::ByteOrder::LittleEndian);
}

std::string SanitizeUtf8(std::string_view bytes) { return text::SanitizeUtf8(bytes); }

std::string ReplaceXmlForbidden(std::string_view utf8) { return text::ReplaceXmlForbidden(utf8); }

std::string TrimRight(std::string_view text)
{
    size_t end = text.size();
    while (end > 0) {
        char c = text[end - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0')
            break;
        --end;
    }
    return std::string(text.substr(0, end));
}

namespace {

int32_t DigitsValue(std::string_view text, size_t i, bool negative)
{
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
            return negative ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

int32_t LeadingNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    return DigitsValue(text, i, negative);
}

int32_t FirstNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && !(text[i] >= '0' && text[i] <= '9'))
        ++i;
    return DigitsValue(text, i, false);
}

std::string FormatPlayingTime(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[48];
    if (seconds < 3600)
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

} // namespace orbica::media
