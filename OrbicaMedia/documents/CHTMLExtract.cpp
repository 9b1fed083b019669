// Title, meta description and meta keywords of a web page, from the first
// scratch-size - 2 bytes of the file.
//
// Encoding of that part, first rule that applies:
//   1. byte-order mark FF FE or FE FF: UTF-16 little- or big-endian
//   2. "<head>...</head>" readable as UTF-16LE text: UTF-16LE
//   3. byte-order mark EF BB BF, a meta charset of UTF-8, or bytes that are
//      valid UTF-8: UTF-8
//   4. a meta charset that iconv knows: that code page
//   5. otherwise the library's 8-bit code page
// The page is decoded to UTF-8 once and the three patterns run on that text,
// without regard to ASCII case:
//   title        "<" ws* "title" ws* ">" TEXT "<" ws* "/title" ws* ">"
//                (TEXT ends at the first closing tag)
//   description  "<" ws* "meta" ws* "name" ws* "=" ws* '"'* "description" '"'*
//                ws* "content" ws* "=" ws* QUOTE TEXT (up to the next quote)
//   keywords     the same with "keywords"
// where ws is blank, TAB, LF or CR and QUOTE is ', " or |.
#include "OrbicaMedia/CHTMLExtract.h"

#include "OrbicaMedia/MediaTextConversion.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

#include <cstring>
#include <exception>
#include <string_view>

namespace {

constexpr const char* EXTENSIONS[] = {"htm", "html", "hta", "htt", "php", "php3", "phtml", "htx", "jsp"};
constexpr size_t MAX_CHARSET_NAME = 40;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// A cursor for the hand-written patterns: each step either matches and
// advances or fails; the caller restarts at the next "<".
struct PatternCursor {
    std::string_view text;
    size_t position;

    void blanks()
    {
        while (position < text.size() && IsBlank(text[position]))
            ++position;
    }
    bool literal(std::string_view word)
    {
        if (text.size() - position < word.size() || !EqualsIgnoringCase(text.substr(position, word.size()), word))
            return false;
        position += word.size();
        return true;
    }
    void repeated(char c)
    {
        while (position < text.size() && text[position] == c)
            ++position;
    }
};

size_t FindIgnoringCase(std::string_view text, std::string_view word, size_t from)
{
    for (size_t i = from; i + word.size() <= text.size(); ++i)
        if (EqualsIgnoringCase(text.substr(i, word.size()), word))
            return i;
    return std::string_view::npos;
}

bool MatchTitle(std::string_view text, std::string& group)
{
    for (size_t open = text.find('<'); open != std::string_view::npos; open = text.find('<', open + 1)) {
        PatternCursor cursor{text, open + 1};
        cursor.blanks();
        if (!cursor.literal("title"))
            continue;
        cursor.blanks();
        if (!cursor.literal(">"))
            continue;
        const size_t start = cursor.position;
        for (size_t close = text.find('<', start); close != std::string_view::npos; close = text.find('<', close + 1)) {
            PatternCursor end{text, close + 1};
            end.blanks();
            if (!end.literal("/title"))
                continue;
            end.blanks();
            if (!end.literal(">"))
                continue;
            group = std::string(text.substr(start, close - start));
            return true;
        }
        return false; // no closing tag after this title, nor after any later one
    }
    return false;
}

bool MatchMeta(std::string_view text, std::string_view name, std::string& group)
{
    for (size_t open = text.find('<'); open != std::string_view::npos; open = text.find('<', open + 1)) {
        PatternCursor cursor{text, open + 1};
        cursor.blanks();
        if (!cursor.literal("meta"))
            continue;
        cursor.blanks();
        if (!cursor.literal("name"))
            continue;
        cursor.blanks();
        if (!cursor.literal("="))
            continue;
        cursor.blanks();
        cursor.repeated('"');
        if (!cursor.literal(name))
            continue;
        cursor.repeated('"');
        cursor.blanks();
        if (!cursor.literal("content"))
            continue;
        cursor.blanks();
        if (!cursor.literal("="))
            continue;
        cursor.blanks();
        if (cursor.position >= text.size())
            continue;
        const char quote = text[cursor.position];
        if (quote != '\'' && quote != '"' && quote != '|')
            continue;
        const size_t start = cursor.position + 1;
        size_t end = start;
        while (end < text.size() && text[end] != '\'' && text[end] != '"')
            ++end;
        group = std::string(text.substr(start, end - start));
        return true;
    }
    return false;
}

// Controls other than TAB, LF and CR become blanks; the rest as XML allows.
std::string CleanGroup(std::string group)
{
    for (char& c : group)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            c = ' ';
    return orbica::media::ReplaceXmlForbidden(group);
}

// The charset named by a meta element ("charset=..." anywhere in a meta tag).
std::string DeclaredCharset(std::string_view bytes)
{
    for (size_t meta = FindIgnoringCase(bytes, "<meta", 0); meta != std::string_view::npos;
         meta = FindIgnoringCase(bytes, "<meta", meta + 5)) {
        const size_t close = bytes.find('>', meta);
        if (close == std::string_view::npos)
            break; // an unclosed tag: the rest of the part is no meta element
        const std::string_view tag = bytes.substr(meta, close - meta);
        const size_t at = FindIgnoringCase(tag, "charset", 0);
        if (at == std::string_view::npos)
            continue;
        PatternCursor cursor{tag, at + 7};
        cursor.blanks();
        if (!cursor.literal("="))
            continue;
        cursor.blanks();
        cursor.repeated('"');
        cursor.repeated('\'');
        std::string name;
        while (cursor.position < tag.size() && name.size() < MAX_CHARSET_NAME) {
            const char c = tag[cursor.position++];
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == ':' || c == '.'))
                break;
            name.push_back(AsciiLower(c));
        }
        if (!name.empty())
            return name;
    }
    return {};
}

// Valid UTF-8 once a sequence cut off at the end of the part is set aside.
bool LooksLikeUtf8(std::string_view bytes)
{
    size_t end = bytes.size();
    for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const unsigned char c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        if (c >= 0xC0) {
            const size_t needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (needed > back)
                end = bytes.size() - back;
        }
        break;
    }
    return orbica::text::IsValidUtf8(bytes.substr(0, end));
}

std::string DecodePage(std::string_view bytes, bool& isUnicode)
{
    using orbica::text::ByteOrder;
    isUnicode = false;
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        isUnicode = true;
        return orbica::text::Utf16BytesToUtf8(bytes.substr(2, (bytes.size() - 2) & ~size_t(1)), ByteOrder::LittleEndian);
    }
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF) {
        isUnicode = true;
        return orbica::text::Utf16BytesToUtf8(bytes.substr(2, (bytes.size() - 2) & ~size_t(1)), ByteOrder::BigEndian);
    }
    const std::string asUtf16 = orbica::text::Utf16BytesToUtf8(bytes.substr(0, bytes.size() & ~size_t(1)),
                                                               ByteOrder::LittleEndian, true);
    const size_t head = FindIgnoringCase(asUtf16, "<head>", 0);
    if (head != std::string::npos && FindIgnoringCase(asUtf16, "</head>", head) != std::string::npos) {
        isUnicode = true;
        return asUtf16;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return orbica::text::SanitizeUtf8(bytes.substr(3));
    const std::string charset = DeclaredCharset(bytes);
    if (charset == "utf-8" || charset == "utf8" || (charset.empty() && LooksLikeUtf8(bytes)))
        return orbica::text::SanitizeUtf8(bytes);
    if (!charset.empty() && orbica::text::IsKnownEncoding(charset))
        return orbica::text::ToUtf8(bytes, charset);
    return orbica::media::AnsiToUtf8(bytes);
}

} // namespace

CHTMLExtract::CHTMLExtract(const char* path, void* scratch, int scratchBytes, const char* extension)
{
    // Nothing may escape the library: running out of memory while reading
    // leaves the object invalid.
    try {
        m_info.title = "";
        m_info.description = "";
        if (!path)
            return;

        std::string_view type = extension ? std::string_view(extension) : std::string_view();
        if (!type.empty() && type.front() == '.')
            type.remove_prefix(1);
        if (type.empty()) {
            const std::string_view whole(path);
            const size_t slash = whole.rfind('/');
            const size_t dot = whole.rfind('.');
            if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
                return;
            type = whole.substr(dot + 1);
        }
        bool accepted = false;
        for (const char* known : EXTENSIONS)
            accepted = accepted || EqualsIgnoringCase(type, known);
        if (!accepted)
            return;

        if (m_file.open(path))
            return;
        if (!scratch || scratchBytes <= 0) {
            orbica::media::ShowOutOfMemoryMessage();
            return;
        }
        std::memset(scratch, 0, size_t(scratchBytes));
        const size_t wanted = scratchBytes > 2 ? size_t(scratchBytes) - 2 : 0;
        const int64_t got = m_file.readAt(0, scratch, wanted);
        const std::string_view bytes(static_cast<const char*>(scratch), got > 0 ? size_t(got) : 0);

        const std::string page = DecodePage(bytes, m_isUnicode);
        m_isValid = 1;

        std::string group;
        if (MatchTitle(page, group))
            m_info.title = CleanGroup(group);
        if (MatchMeta(page, "description", group))
            m_info.description = CleanGroup(group);
        if (MatchMeta(page, "keywords", group))
            m_info.keywords = CleanGroup(group);
    } catch (const std::exception&) {
        m_isValid = 0;
        orbica::media::ShowOutOfMemoryMessage();
    }
}

CHTMLExtract::~CHTMLExtract() = default;

void CHTMLExtract::ResetPorps(tag_HTMLInfo& info)
{
    info.title = "";
    info.description = "";
    info.keywords = "";
}

CHTMLExtract::tag_HTMLInfo* CHTMLExtract::getHtmlInfo()
{
    if (!m_isValid || (m_info.title.empty() && m_info.description.empty()))
        return nullptr;
    return &m_info;
}
