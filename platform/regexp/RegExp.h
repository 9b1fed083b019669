// Regular expressions in the program's pattern syntax, run by PCRE2 (8-bit,
// UTF, JIT).
//
// Pattern syntax (the syntax of every pattern the program writes):
//   .          any character, line ends included
//   [abc] [a-z] [^abc]   character class, range, negated class; inside a
//              class a backslash makes the next character literal
//   ^  $       start of the text; end of the text
//   ? * +      optional, zero or more, one or more (greedy)
//   ?? *? +?   the same, matching as little as possible
//   ( )        grouping
//   { }        match group: the text it matched is reported (numbered from
//              0 in the order of the opening braces)
//   |          alternation
//   !X         X does not match here (a!b is "a" not followed by "b")
//   \X         X literally, for any character that is not an abbreviation
//   \0..\9     the text that match group n matched
// Abbreviations:
//   \a [a-zA-Z0-9]   \b [ \t]   \c [a-zA-Z]   \d [0-9]   \h [0-9a-fA-F]
//   \n (\r|\r?\n)    \q a quoted string ("..." or '...')
//   \w [a-zA-Z]+     \z [0-9]+
//
// Matching searches: Match succeeds when the pattern matches anywhere in the
// text (use ^ and $ to anchor). Texts are UTF-8; a match never includes an
// ill-formed byte sequence of the text (nothing in a pattern matches one), so
// sanitise outside text first where that matters.
//
// Thread safety: a parsed RegExp is immutable and may be matched from many
// threads at once. Each thread matches with its own match context, JIT stack
// and match data, made on its first match and freed at thread exit.
#pragma once

#include "platform/core/Error.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orbica {

// Where each match group of one match lies in the matched text.
class RegExpMatch {
public:
    struct Span {
        size_t offset = 0;   // byte offset in the text
        size_t length = 0;   // bytes
        bool matched = false; // false for a group that took no part in the match
    };

    size_t groupCount() const { return m_groups.size(); }
    const Span& group(size_t index) const { return m_groups.at(index); }
    // The text of group index (empty when it did not take part).
    std::string_view groupText(size_t index) const;
    // The whole match.
    const Span& whole() const { return m_whole; }
    std::string_view wholeText() const;

private:
    friend class RegExp;
    std::string_view m_text; // the text matched (not owned)
    Span m_whole;            // the whole match
    std::vector<Span> m_groups; // one per { } group, in order
};

class RegExp {
public:
    // Limits a match may use before it counts as failed (no endless
    // backtracking on hostile text).
    static constexpr uint32_t MATCH_LIMIT = 10'000'000;
    static constexpr uint32_t DEPTH_LIMIT = 100'000;

    RegExp();
    ~RegExp();
    RegExp(RegExp&&) noexcept;
    RegExp& operator=(RegExp&&) noexcept;
    RegExp(const RegExp&) = delete;
    RegExp& operator=(const RegExp&) = delete;

    // Parses pattern. On failure the object holds no pattern (Match is
    // false) and the error says where the pattern went wrong
    // (InvalidArgument, offset into pattern).
    Error Parse(std::string_view pattern, bool caseSensitive = true);

    bool isValid() const { return m_code != nullptr; }
    const std::string& pattern() const { return m_pattern; }
    // The pattern as handed to PCRE2 (for messages and tests).
    const std::string& translatedPattern() const { return m_translated; }
    size_t groupCount() const { return m_groupCount; }

    // True when the pattern matches somewhere in text. With match given, it
    // receives the first match and its groups; match keeps a view of text.
    bool Match(std::string_view text, RegExpMatch* match = nullptr) const;

    // The pattern syntax above translated to PCRE2 syntax; Error on a syntax
    // fault (unbalanced group, quantifier with nothing to repeat, unclosed
    // class, back-reference to a group not yet closed, pattern ending in "\").
    // *groupCount receives the number of { } groups.
    static Error TranslatePattern(std::string_view pattern, std::string& out, size_t* groupCount = nullptr);

private:
    struct Code;
    std::string m_pattern;    // as given to Parse
    std::string m_translated; // PCRE2 form
    size_t m_groupCount = 0;  // { } groups
    std::unique_ptr<Code> m_code; // compiled pattern, null when not parsed
};

} // namespace orbica
