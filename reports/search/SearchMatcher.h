// The match of the search criteria against many texts: MatchText with the
// pattern examined once. Patterns of the common forms ("*" and a plain text:
// anywhere inside; a plain text: at the start) are matched by a byte search
// when the text holds no character that could spell one of the pattern's
// otherwise (ASCII, or valid UTF-8 without such characters); every other
// case goes to MatchText, so the answer is always MatchText's.
#pragma once

#include "reports/search/FoldedLiteralFinder.h"

#include <string>
#include <string_view>
#include <vector>

// A character above ASCII that the case folding of MatchText takes to an
// ASCII one, so that a text may hold a pattern without its ASCII bytes.
struct FoldedSpelling {
    std::string bytes; // UTF-8
    char folded;       // the ASCII character it folds to
};

// Every such character.
const std::vector<FoldedSpelling>& NonAsciiSpellingsOfAscii();

class SearchMatcher {
public:
    SearchMatcher(std::string_view pattern, bool caseSensitive, bool exact);

    // MatchText(text, pattern, caseSensitive, exact).
    bool Matches(std::string_view text) const;

    // False only when no text of the XML document in bytes can match: the
    // pattern is a plain text that the bytes do not hold, and nothing in
    // them could spell it otherwise (another encoding, character references,
    // text split by comments, CDATA sections or processing instructions,
    // characters that fold to the pattern's letters). True otherwise.
    bool MayMatchInDocument(std::string_view bytes) const;
    // The same for a stream of listing records (length fields and XML).
    bool MayMatchInListings(std::string_view bytes) const;
    // False when the two above are true whatever the bytes (no plain
    // literal to look for).
    bool MayRuleOut() const { return m_form != Form::General && m_literalIsPlain; }

    // True when no text of the XML document in bytes can match unless its
    // bytes hold the pattern's literal at one of places (filled with every
    // position of the literal in bytes, in order): the pattern is a plain
    // text and the document spells nothing otherwise. False (places left
    // empty) when the match must see every text.
    bool LiteralPlaces(std::string_view bytes, std::vector<size_t>* places) const;

private:
    enum class Form { General, Anywhere, AtStart };

    bool HoldsSpelling(std::string_view bytes) const;
    bool MaySpellOtherwise(std::string_view bytes) const;

    std::string m_pattern;  // as given
    std::string m_literal;  // Anywhere/AtStart: the plain text, folded to lower case unless case-sensitive
    FoldedLiteralFinder m_finder;         // finds m_literal
    std::vector<std::string> m_spellings; // UTF-8 of the characters above ASCII that fold to one of m_literal's
    Form m_form = Form::General;
    bool m_literalIsPlain = false; // m_literal holds only characters XML writes as themselves
    bool m_caseSensitive = false;
    bool m_exact = false;
};
