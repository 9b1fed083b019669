#include "reports/search/SearchMatcher.h"

#include "catalogue/TextHelpers.h"

#include <algorithm>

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
