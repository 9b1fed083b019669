#include "platform/text/XmlText.h"

#include "platform/text/Utf8.h"

namespace orbica::text {
namespace {

std::string Clean(std::string_view text, char32_t replacement, bool drop)
{
    if (IsXmlClean(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) {
        const size_t start = position;
        const char32_t c = DecodeUtf8(text, position);
        const bool wellFormed = c != REPLACEMENT_CHARACTER
            || text.substr(start, position - start) == "\xEF\xBF\xBD";
        if (!wellFormed) {
            AppendUtf8(out, REPLACEMENT_CHARACTER);
            continue;
        }
        if (IsXmlChar(c)) {
            out.append(text.data() + start, position - start);
            continue;
        }
        if (!drop)
            AppendUtf8(out, IsXmlChar(replacement) ? replacement : REPLACEMENT_CHARACTER);
    }
    return out;
}

} // namespace

bool IsXmlClean(std::string_view text)
{
    size_t position = 0;
    while (position < text.size()) {
        const auto byte = static_cast<uint8_t>(text[position]);
        if (byte < 0x80) {
            if (byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D)
                return false;
            ++position;
            continue;
        }
        char32_t c = 0;
        const size_t length = DecodeWellFormedUtf8(text, position, c);
        if (length == 0 || !IsXmlChar(c))
            return false;
        position += length;
    }
    return true;
}

std::string ReplaceXmlForbidden(std::string_view text, char32_t replacement)
{
    return Clean(text, replacement, false);
}

std::string RemoveXmlForbidden(std::string_view text)
{
    return Clean(text, REPLACEMENT_CHARACTER, true);
}

} // namespace orbica::text
