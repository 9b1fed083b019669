// The match of the search criteria against many texts: MatchText with the
// pattern examined once. Patterns of the common forms ("*" and a plain text:
// anywhere inside; a plain text: at the start) are matched by a byte search
// when the text is plain ASCII; every other case goes to MatchText, so the
// answer is always MatchText's.
#pragma once

#include <string>
#include <string_view>

class SearchMatcher {
public:
    SearchMatcher(std::string_view pattern, bool caseSensitive, bool exact);

    // MatchText(text, pattern, caseSensitive, exact).
    bool Matches(std::string_view text) const;

private:
    enum class Form { General, Anywhere, AtStart };

    std::string m_pattern;  // as given
    std::string m_literal;  // Anywhere/AtStart: the plain text, folded to lower case unless case-sensitive
    Form m_form = Form::General;
    bool m_caseSensitive = false;
    bool m_exact = false;
};
