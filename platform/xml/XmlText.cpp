// Text rules of the XML layer.
#include "platform/xml/XmlText.h"

#include "platform/text/Utf8.h"
#include "platform/text/XmlText.h"

namespace orbica::xml {

bool TextNeedsCdata(std::string_view text)
{
    // One pass over the bytes (find_first_of would search the set once per byte).
    for (const char c : text)
        if (c == '<' || c == '>' || c == '&')
            return true;
    return false;
}

bool IsValidXmlText(std::string_view text)
{
    return orbica::text::IsXmlClean(text);
}

std::string SanitizeXmlText(std::string_view text)
{
    constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD"; // U+FFFD
    std::string out;
    out.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) {
        char32_t codePoint = 0;
        const size_t length = orbica::text::DecodeWellFormedUtf8(text, position, codePoint);
        if (length == 0) {
            // One replacement per byte that starts no valid sequence; the
            // next byte is looked at afresh.
            out.append(REPLACEMENT);
            ++position;
            continue;
        }
        if (orbica::text::IsXmlChar(codePoint))
            out.append(text.substr(position, length));
        else
            out.append(REPLACEMENT);
        position += length;
    }
    return out;
}

namespace {

bool IsNameStartByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsNameByte(unsigned char c)
{
    return IsNameStartByte(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

} // namespace

bool IsValidXmlName(std::string_view name)
{
    if (name.empty() || !IsNameStartByte(static_cast<unsigned char>(name.front())))
        return false;
    if (name.back() == ':')
        return false;
    size_t colons = 0;
    for (const char c : name) {
        if (!IsNameByte(static_cast<unsigned char>(c)))
            return false;
        if (c == ':')
            ++colons;
    }
    if (colons > 1)
        return false;
    // Non-ASCII letters are allowed as bytes above; they must still be UTF-8.
    return IsValidXmlText(name);
}

std::string_view TrimXmlSpace(std::string_view text)
{
    constexpr std::string_view SPACE = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(SPACE);
    return text.substr(first, last - first + 1);
}

} // namespace orbica::xml
