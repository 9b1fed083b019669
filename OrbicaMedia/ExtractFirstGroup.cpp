// The pattern routine of the document readers, on the pattern layer.
//
// 8-bit text is matched as Latin-1 (one code point per byte) so that every
// byte, valid UTF-8 or not, can be matched and copied back as it was.
#include "OrbicaMedia/ExtractFirstGroup.h"

#include "OrbicaMedia/MediaTextConversion.h"
#include "platform/regexp/RegExp.h"
#include "platform/text/Utf8.h"

#include <map>
#include <new>
#include <string>
#include <utility>

namespace orbica::media {

namespace {

constexpr size_t MAX_CACHED_PATTERNS = 64;

// Parsed patterns of this thread (the readers use a few fixed ones).
const RegExp* CachedPattern(const char* pattern, bool caseSensitive)
{
    thread_local std::map<std::pair<std::string, bool>, RegExp> cache;
    auto key = std::make_pair(std::string(pattern), caseSensitive);
    auto found = cache.find(key);
    if (found == cache.end()) {
        if (cache.size() >= MAX_CACHED_PATTERNS)
            cache.clear();
        RegExp expression;
        if (expression.Parse(pattern, caseSensitive))
            return nullptr;
        found = cache.emplace(std::move(key), std::move(expression)).first;
    }
    return &found->second;
}

bool KeepsControl(char32_t c) { return c == '\t' || c == '\n' || c == '\r'; }

} // namespace

int ExtractFirstGroup(const void* text, size_t length, const char* pattern, MediaText& output, int wide,
                      int caseSensitive)
{
    if (!text || !pattern)
        return 0;
    try {
        const RegExp* expression = CachedPattern(pattern, caseSensitive != 0);
        if (!expression)
            return 0;

        std::string subject;
        if (wide) {
            const auto* units = static_cast<const char16_t*>(text);
            size_t count = 0;
            while (count < length && units[count] != 0)
                ++count;
            subject = text::Utf16ToUtf8(std::u16string_view(units, count));
        } else {
            const auto* bytes = static_cast<const char*>(text);
            size_t count = 0;
            while (count < length && bytes[count] != 0)
                ++count;
            subject = text::Latin1ToUtf8(std::string_view(bytes, count));
        }

        RegExpMatch match;
        if (!expression->Match(subject, &match) || match.groupCount() == 0 || !match.group(0).matched)
            return 0;
        const std::u32string group = text::Utf8ToCodePoints(match.groupText(0));

        std::string copy;
        if (wide) {
            std::u32string cleaned;
            cleaned.reserve(group.size());
            for (char32_t c : group)
                cleaned += c < 0x20 && !KeepsControl(c) ? U' ' : c;
            copy = text::CodePointsToUtf8(cleaned);
        } else {
            copy.reserve(group.size());
            for (char32_t c : group)
                copy += (c < 0x20 && !KeepsControl(c)) || c > 0x7F ? '.' : static_cast<char>(c);
            copy = AnsiToUtf8(copy);
        }
        output = std::move(copy);
        return 1;
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryMessage();
        return 0;
    }
}

} // namespace orbica::media
