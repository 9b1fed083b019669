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

    // False only when no text of the XML document in bytes can match: the
    // pattern is a plain text that the bytes do not hold, and nothing in
    // them could spell it otherwise (character references, another
    // encoding, characters that fold to ASCII letters). True otherwise.
    bool MayMatchInDocument(std::string_view bytes) const;
    // The same for a stream of listing records (length fields and XML).
    bool MayMatchInListings(std::string_view bytes) const;

private:
    enum class Form { General, Anywhere, AtStart };

    std::string m_pattern;  // as given
    std::string m_literal;  // Anywhere/AtStart: the plain text, folded to lower case unless case-sensitive
    Form m_form = Form::General;
    bool m_literalIsPlain = false; // m_literal holds only characters XML writes as themselves
    bool m_caseSensitive = false;
    bool m_exact = false;
};
