#include "catalogue/TextHelpers.h"

#include <gtest/gtest.h>

namespace {

struct WildcardCase {
    const char* text;
    const char* pattern;
    bool caseSensitive;
    bool expected;
};

} // namespace

TEST(HelpersWildcard, MatchTable)
{
    const WildcardCase cases[] = {
        // "?" and plain characters
        {"abc", "a?c", true, true},
        {"ac", "a?c", true, false},
        {"a", "a?", true, false},
        // the end of the pattern ends the match: a prefix match
        {"abcd", "abc", true, true},
        {"x.mp3.bak", "*.mp3", true, true},
        {"anything", "", true, true},
        {"", "", true, true},
        {"ab", "abc", true, false},
        // stars
        {"", "*", true, true},
        {"", "**?", true, false},
        {"abc", "*c", true, true},
        {"abc", "a*b*c", true, true},
        {"abxc", "a*x?", true, true},
        {"aXbXc", "*X*X*d", true, false},
        {"mississippi", "m*iss*ppi", true, true},
        {"mississippi", "m*iss*ppa", true, false},
        // sets: members, ranges, "-" first, failures
        {"B", "[A-C]", true, true},
        {"D", "[A-C]", true, false},
        {"7", "[0-9]", true, true},
        {"b", "[abc]", true, true},
        {"-", "[a-]", true, false},    // "-" before "]" fails the set
        {"a", "[a-]", true, true},     // but a member before it matched
        {"\x01", "[-c]", true, true},  // "-" first ranges from code 0
        {"d", "[-c]", true, false},
        {"e", "[a-ce]", true, true},
        {"d", "[a-c-e]", true, true},  // the range starts at the member before "-"
        {"x", "[]x", true, false},     // "]" first ends an empty set
        {"track5.mp3", "track[0-9].mp3", true, true},
        {"trackX.mp3", "track[0-9].mp3", true, false},
        {"[ab", "[ab", true, true},    // never closed: a literal "["
        {"xb", "*[ab]", true, true},
        // case: both sides fold, sets included, Unicode letters included
        {"Track01.MP3", "*.mp3", false, true},
        {"Track01.MP3", "*.mp3", true, false},
        {"b", "[A-C]", false, true},
        {"B", "[a-c]", false, true},
        {"b", "[A-C]", true, false},
        {"\xC3\x89T\xC3\x89 2003", "\xC3\xA9t\xC3\xA9*", false, true},  // ÉTÉ / été
        {"\xC3\x89", "[\xC3\xA0-\xC3\xBF]", false, true},              // É in [à-ÿ]
        {"\xC3\x89", "[\xC3\xA0-\xC3\xBF]", true, false},
        // "?" takes one character, not one byte
        {"\xE2\x82\xAC" "5", "?5", true, true},
        {"\xF0\x9F\x8E\xB5", "??", true, false},
    };
    for (const WildcardCase& c : cases) {
        EXPECT_EQ(MatchText(c.text, c.pattern, c.caseSensitive, false), c.expected)
            << '"' << c.text << "\" against \"" << c.pattern << '"' << (c.caseSensitive ? " (case)" : "");
    }
    // WildcardMatch alone is case-sensitive.
    EXPECT_TRUE(WildcardMatch("B", "[A-C]"));
    EXPECT_FALSE(WildcardMatch("track.MP3", "*.mp3"));
}

TEST(HelpersWildcard, ExactComparison)
{
    EXPECT_TRUE(MatchText("Abbey Road", "abbey road", false, true));
    EXPECT_FALSE(MatchText("Abbey Road", "abbey road", true, true));
    EXPECT_FALSE(MatchText("Abbey Road", "Abbey*", false, true)); // no wildcards when exact
    EXPECT_FALSE(MatchText("Abbey Road", "Abbey", false, true));  // and no prefix match
    EXPECT_TRUE(MatchText("\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", false, true));
}

TEST(HelpersWildcard, PathologicalPatternsAnswerAtOnce)
{
    // Backtracking into every star would take exponential time here.
    const std::string as(200000, 'a');
    EXPECT_FALSE(WildcardMatch(as, "*a*a*a*a*b"));
    EXPECT_FALSE(MatchText(as, "*A*A*A*A*B", false, false));
    EXPECT_TRUE(WildcardMatch(as + "b", "*a*a*a*a*b"));
    EXPECT_FALSE(WildcardMatch(as, "*?*?*?*?*[b-z]"));
    EXPECT_TRUE(WildcardMatch(std::string(50000, 'x') + "ab", std::string(40, '*') + "a?"));
}
