#include "reports/search/SearchMatcher.h"

#include "catalogue/TextHelpers.h"
#include "platform/text/CaseFold.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasWildcard(std::string_view text) { return text.find_first_of("*?[") != std::string_view::npos; }

// Finds literal (lower-case ASCII) in text without regard to ASCII case.
bool ContainsNoCase(std::string_view text, std::string_view literal, bool atStartOnly)
{
    if (literal.size() > text.size())
        return false;
    const size_t last = atStartOnly ? 0 : text.size() - literal.size();
    const char first = literal.empty() ? 0 : literal[0];
    for (size_t i = 0; i <= last; ++i) {
        if (!literal.empty() && AsciiLower(text[i]) != first)
            continue;
        size_t k = 1;
        while (k < literal.size() && AsciiLower(text[i + k]) == literal[k])
            ++k;
        if (k >= literal.size())
            return true;
    }
    return false;
}

// The position of the first occurrence of literal (lower-case ASCII) in
// bytes without regard to ASCII case, or npos.
size_t FindNoCase(std::string_view bytes, std::string_view literal)
{
    const char lower = literal[0];
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    size_t from = 0;
    while (from + literal.size() <= bytes.size()) {
        const char* base = bytes.data() + from;
        const size_t length = bytes.size() - from;
        const void* a = std::memchr(base, lower, length);
        const void* b = upper == lower ? nullptr : std::memchr(base, upper, length);
        const char* hit = static_cast<const char*>(!a ? b : !b ? a : (a < b ? a : b));
        if (!hit)
            return std::string_view::npos;
        const size_t at = static_cast<size_t>(hit - bytes.data());
        if (at + literal.size() > bytes.size())
            return std::string_view::npos;
        size_t k = 1;
        while (k < literal.size() && AsciiLower(bytes[at + k]) == literal[k])
            ++k;
        if (k == literal.size())
            return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

// The UTF-8 forms of every character above ASCII that the matcher's case
// folding takes to an ASCII one (KELVIN SIGN to k, LONG S to s, DOTTED
// CAPITAL I and DOTLESS I to i, ...). Found from the folding itself, so the
// pre-check can never refuse a text that the match would find.
const std::vector<std::string>& NonAsciiSpellingsOfAscii()
{
    static const std::vector<std::string> spellings = [] {
        std::vector<std::string> found;
        constexpr char32_t LAST_CODE_POINT = 0x10FFFF;
        for (char32_t c = 0x80; c <= LAST_CODE_POINT; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue; // surrogates are no characters
            if (orbica::text::FoldCodePoint(c) < 0x80) {
                std::string bytes;
                orbica::text::AppendUtf8(bytes, c);
                found.push_back(std::move(bytes));
            }
        }
        return found;
    }();
    return spellings;
}

// True when XML in bytes may spell texts other than by their UTF-8 bytes:
// a declared encoding other than UTF-8, UTF-16 (byte-order marks, "<" next
// to a zero byte), character references, or characters that fold to ASCII
// letters when case does not count.
bool MaySpellOtherwise(std::string_view bytes, bool caseSensitive)
{
    using namespace std::string_view_literals;
    for (size_t at = bytes.find("encoding="); at != std::string_view::npos; at = bytes.find("encoding=", at + 1)) {
        constexpr size_t VALUE_OFFSET = 10; // behind encoding=" or encoding='
        if (bytes.size() - at < VALUE_OFFSET + 5)
            return true; // cut short: the parser decides
        const std::string_view value = bytes.substr(at + VALUE_OFFSET, 5);
        if (value != "UTF-8" && value != "utf-8")
            return true;
    }
    if (bytes.find("\xFF\xFE") != std::string_view::npos || bytes.find("\xFE\xFF") != std::string_view::npos ||
        bytes.find("<\0"sv) != std::string_view::npos || bytes.find("\0<"sv) != std::string_view::npos)
        return true;
    if (bytes.find("&#") != std::string_view::npos)
        return true;
    if (caseSensitive)
        return false;
    for (const std::string& spelling : NonAsciiSpellingsOfAscii())
        if (bytes.find(spelling) != std::string_view::npos)
            return true;
    return false;
}

} // namespace

SearchMatcher::SearchMatcher(std::string_view pattern, bool caseSensitive, bool exact)
    : m_pattern(pattern), m_caseSensitive(caseSensitive), m_exact(exact)
{
    if (exact)
        return;
    std::string_view rest = pattern;
    Form form = Form::AtStart;
    if (!rest.empty() && rest[0] == '*') {
        rest.remove_prefix(1);
        form = Form::Anywhere;
    }
    if (HasWildcard(rest) || !IsAscii(pattern))
        return;
    m_literal.assign(rest);
    if (!caseSensitive) {
        // Per code point folding as MatchText compares; ASCII folds to ASCII.
        std::transform(m_literal.begin(), m_literal.end(), m_literal.begin(), AsciiLower);
    }
    m_form = form;
    m_literalIsPlain = !m_literal.empty();
    for (char c : m_literal) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view(" _-.,()+=!@$%^~|/\\:;{}").find(c) != std::string_view::npos;
        if (!plain)
            m_literalIsPlain = false;
    }
}

bool SearchMatcher::Matches(std::string_view text) const
{
    if (m_form == Form::General || !IsAscii(text))
        return MatchText(text, m_pattern, m_caseSensitive, m_exact);
    if (m_caseSensitive) {
        if (m_form == Form::AtStart)
            return text.substr(0, m_literal.size()) == m_literal;
        return text.find(m_literal) != std::string_view::npos;
    }
    return ContainsNoCase(text, m_literal, m_form == Form::AtStart);
}

bool SearchMatcher::MayMatchInDocument(std::string_view bytes) const
{
    if (m_form == Form::General || !m_literalIsPlain)
        return true;
    // A document in another form than UTF-8 text starting with "<".
    if (!bytes.empty() && bytes[0] != '<' && static_cast<unsigned char>(bytes[0]) != 0xEF)
        return true;
    const bool found = m_caseSensitive ? bytes.find(m_literal) != std::string_view::npos
                                       : FindNoCase(bytes, m_literal) != std::string_view::npos;
    return found || MaySpellOtherwise(bytes, m_caseSensitive);
}

bool SearchMatcher::MayMatchInListings(std::string_view bytes) const
{
    if (m_form == Form::General || !m_literalIsPlain)
        return true;
    const bool found = m_caseSensitive ? bytes.find(m_literal) != std::string_view::npos
                                       : FindNoCase(bytes, m_literal) != std::string_view::npos;
    return found || MaySpellOtherwise(bytes, m_caseSensitive);
}
