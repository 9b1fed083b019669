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
//   title        "<" ws* "title" (ws ATTRIBUTES)? ">" TEXT "<" ws* "/title" ws* ">"
//                (TEXT ends at the first closing tag)
//   description  the content of the first "<meta" element whose name is
//                "description", its attributes in any order, a value quoted
//                with ' or " (up to the same quote; after "|", up to any
//                quote) or unquoted
//   keywords     the same with "keywords"
// where ws is blank, TAB, LF or CR. Tags inside
// comments ("<!-- ... -->") do not count. Character references in the
// results (&amp;, &eacute;, &#233;) are decoded.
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

// The next "<" at or after from that is not inside a comment.
size_t NextTag(std::string_view text, size_t from)
{
    while (true) {
        const size_t open = text.find('<', from);
        if (open == std::string_view::npos || text.compare(open, 4, "<!--") != 0)
            return open;
        const size_t close = text.find("-->", open + 4);
        if (close == std::string_view::npos)
            return std::string_view::npos; // the rest of the text is a comment
        from = close + 3;
    }
}

bool MatchTitle(std::string_view text, std::string& group)
{
    for (size_t open = NextTag(text, 0); open != std::string_view::npos; open = NextTag(text, open + 1)) {
        PatternCursor cursor{text, open + 1};
        cursor.blanks();
        if (!cursor.literal("title"))
            continue;
        // "<title>" or "<title lang=...>", not "<titlebar>".
        if (cursor.position < text.size() && IsBlank(text[cursor.position])) {
            const size_t close = text.find('>', cursor.position);
            if (close == std::string_view::npos)
                continue;
            cursor.position = close;
        }
        if (!cursor.literal(">"))
            continue;
        const size_t start = cursor.position;
        for (size_t close = NextTag(text, start); close != std::string_view::npos; close = NextTag(text, close + 1)) {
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

// One attribute of a tag at the cursor: its name and value (empty for a
// bare attribute). A value is quoted with ' or " up to the same quote, or
// after "|" up to any quote (older pages), or unquoted up to a blank or ">".
// False at the tag's end.
bool NextAttribute(PatternCursor& cursor, std::string_view& attribute, std::string_view& value)
{
    const std::string_view text = cursor.text;
    cursor.blanks();
    while (cursor.position < text.size() && text[cursor.position] == '/')
        ++cursor.position;
    cursor.blanks();
    if (cursor.position >= text.size() || text[cursor.position] == '>' || text[cursor.position] == '<')
        return false;
    const size_t nameStart = cursor.position;
    while (cursor.position < text.size() && !IsBlank(text[cursor.position]) && text[cursor.position] != '=' &&
           text[cursor.position] != '>' && text[cursor.position] != '<')
        ++cursor.position;
    attribute = text.substr(nameStart, cursor.position - nameStart);
    value = {};
    cursor.blanks();
    if (!cursor.literal("=")) {
        if (attribute.empty())
            ++cursor.position; // a stray character: step over it
        return true;
    }
    cursor.blanks();
    if (cursor.position >= text.size())
        return true;
    const char quote = text[cursor.position];
    size_t end;
    if (quote == '\'' || quote == '"' || quote == '|') {
        const size_t start = ++cursor.position;
        end = start;
        // A quote of the other kind belongs to the text ("It's John's page").
        while (end < text.size() && (quote == '|' ? text[end] != '\'' && text[end] != '"' : text[end] != quote))
            ++end;
        value = text.substr(start, end - start);
        cursor.position = end < text.size() ? end + 1 : end;
    } else {
        end = cursor.position;
        while (end < text.size() && !IsBlank(text[end]) && text[end] != '>')
            ++end;
        value = text.substr(cursor.position, end - cursor.position);
        cursor.position = end;
    }
    return true;
}

// The content of the first meta element named name, its attributes in any
// order and quoted in any way (name="description", name='description',
// name=description, content before name).
bool MatchMeta(std::string_view text, std::string_view name, std::string& group)
{
    for (size_t open = NextTag(text, 0); open != std::string_view::npos; open = NextTag(text, open + 1)) {
        PatternCursor cursor{text, open + 1};
        cursor.blanks();
        if (!cursor.literal("meta") || (cursor.position < text.size() && !IsBlank(text[cursor.position])))
            continue;
        bool named = false;
        bool hasContent = false;
        std::string_view content;
        std::string_view attribute;
        std::string_view value;
        while (NextAttribute(cursor, attribute, value)) {
            if (EqualsIgnoringCase(attribute, "name")) {
                while (!value.empty() && value.front() == '"')
                    value.remove_prefix(1);
                while (!value.empty() && value.back() == '"')
                    value.remove_suffix(1);
                named = EqualsIgnoringCase(value, name);
            } else if (EqualsIgnoringCase(attribute, "content") && !hasContent) {
                hasContent = true;
                content = value;
            }
        }
        if (named && hasContent) {
            group = std::string(content);
            return true;
        }
    }
    return false;
}

// Named character references: the Latin-1 set and the common others.
struct NamedCharacter {
    const char* name;
    char32_t codePoint;
};
constexpr NamedCharacter NAMED_CHARACTERS[] = {
    {"nbsp", 0x00A0},
    {"iexcl", 0x00A1},
    {"cent", 0x00A2},
    {"pound", 0x00A3},
    {"curren", 0x00A4},
    {"yen", 0x00A5},
    {"brvbar", 0x00A6},
    {"sect", 0x00A7},
    {"uml", 0x00A8},
    {"copy", 0x00A9},
    {"ordf", 0x00AA},
    {"laquo", 0x00AB},
    {"not", 0x00AC},
    {"shy", 0x00AD},
    {"reg", 0x00AE},
    {"macr", 0x00AF},
    {"deg", 0x00B0},
    {"plusmn", 0x00B1},
    {"sup2", 0x00B2},
    {"sup3", 0x00B3},
    {"acute", 0x00B4},
    {"micro", 0x00B5},
    {"para", 0x00B6},
    {"middot", 0x00B7},
    {"cedil", 0x00B8},
    {"sup1", 0x00B9},
    {"ordm", 0x00BA},
    {"raquo", 0x00BB},
    {"frac14", 0x00BC},
    {"frac12", 0x00BD},
    {"frac34", 0x00BE},
    {"iquest", 0x00BF},
    {"Agrave", 0x00C0},
    {"Aacute", 0x00C1},
    {"Acirc", 0x00C2},
    {"Atilde", 0x00C3},
    {"Auml", 0x00C4},
    {"Aring", 0x00C5},
    {"AElig", 0x00C6},
    {"Ccedil", 0x00C7},
    {"Egrave", 0x00C8},
    {"Eacute", 0x00C9},
    {"Ecirc", 0x00CA},
    {"Euml", 0x00CB},
    {"Igrave", 0x00CC},
    {"Iacute", 0x00CD},
    {"Icirc", 0x00CE},
    {"Iuml", 0x00CF},
    {"ETH", 0x00D0},
    {"Ntilde", 0x00D1},
    {"Ograve", 0x00D2},
    {"Oacute", 0x00D3},
    {"Ocirc", 0x00D4},
    {"Otilde", 0x00D5},
    {"Ouml", 0x00D6},
    {"times", 0x00D7},
    {"Oslash", 0x00D8},
    {"Ugrave", 0x00D9},
    {"Uacute", 0x00DA},
    {"Ucirc", 0x00DB},
    {"Uuml", 0x00DC},
    {"Yacute", 0x00DD},
    {"THORN", 0x00DE},
    {"szlig", 0x00DF},
    {"agrave", 0x00E0},
    {"aacute", 0x00E1},
    {"acirc", 0x00E2},
    {"atilde", 0x00E3},
    {"auml", 0x00E4},
    {"aring", 0x00E5},
    {"aelig", 0x00E6},
    {"ccedil", 0x00E7},
    {"egrave", 0x00E8},
    {"eacute", 0x00E9},
    {"ecirc", 0x00EA},
    {"euml", 0x00EB},
    {"igrave", 0x00EC},
    {"iacute", 0x00ED},
    {"icirc", 0x00EE},
    {"iuml", 0x00EF},
    {"eth", 0x00F0},
    {"ntilde", 0x00F1},
    {"ograve", 0x00F2},
    {"oacute", 0x00F3},
    {"ocirc", 0x00F4},
    {"otilde", 0x00F5},
    {"ouml", 0x00F6},
    {"divide", 0x00F7},
    {"oslash", 0x00F8},
    {"ugrave", 0x00F9},
    {"uacute", 0x00FA},
    {"ucirc", 0x00FB},
    {"uuml", 0x00FC},
    {"yacute", 0x00FD},
    {"thorn", 0x00FE},
    {"yuml", 0x00FF},
    {"quot", 0x0022},
    {"amp", 0x0026},
    {"apos", 0x0027},
    {"lt", 0x003C},
    {"gt", 0x003E},
    {"OElig", 0x0152},
    {"oelig", 0x0153},
    {"Scaron", 0x0160},
    {"scaron", 0x0161},
    {"Yuml", 0x0178},
    {"fnof", 0x0192},
    {"ndash", 0x2013},
    {"mdash", 0x2014},
    {"lsquo", 0x2018},
    {"rsquo", 0x2019},
    {"sbquo", 0x201A},
    {"ldquo", 0x201C},
    {"rdquo", 0x201D},
    {"bdquo", 0x201E},
    {"dagger", 0x2020},
    {"Dagger", 0x2021},
    {"bull", 0x2022},
    {"hellip", 0x2026},
    {"permil", 0x2030},
    {"lsaquo", 0x2039},
    {"rsaquo", 0x203A},
    {"euro", 0x20AC},
    {"trade", 0x2122}
};
constexpr size_t MAX_REFERENCE_LENGTH = 10; // "#x10FFFF" and the longest names

// Decodes character references (&amp;, &eacute;, &#233;, &#xE9;); one that
// is not known, or not closed by ";", stays as it stands.
std::string DecodeCharacterReferences(std::string_view text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out.push_back(text[i++]);
            continue;
        }
        const size_t semicolon = text.find(';', i + 1);
        if (semicolon == std::string_view::npos || semicolon - i - 1 > MAX_REFERENCE_LENGTH || semicolon == i + 1) {
            out.push_back(text[i++]);
            continue;
        }
        const std::string_view name = text.substr(i + 1, semicolon - i - 1);
        char32_t codePoint = 0;
        if (name[0] == '#') {
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            uint32_t value = 0;
            size_t digits = 0;
            for (size_t k = hex ? 2 : 1; k < name.size(); ++k, ++digits) {
                const char c = name[k];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0 || value > 0x10FFFF) {
                    digits = 0;
                    break;
                }
                value = value * (hex ? 16 : 10) + uint32_t(digit);
            }
            if (digits > 0 && value > 0 && value <= 0x10FFFF)
                codePoint = value;
        } else {
            for (const NamedCharacter& named : NAMED_CHARACTERS)
                if (name == named.name)
                    codePoint = named.codePoint;
        }
        if (codePoint == 0) {
            out.push_back(text[i++]);
            continue;
        }
        orbica::text::AppendUtf8(out, codePoint);
        i = semicolon + 1;
    }
    return out;
}

// References decoded; controls other than TAB, LF and CR become blanks; the
// rest as XML allows.
std::string CleanGroup(std::string group)
{
    group = DecodeCharacterReferences(group);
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
