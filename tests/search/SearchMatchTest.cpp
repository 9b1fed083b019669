// The matching the search relies on: MatchText and the wildcards, the
// matcher's quick forms (which must always agree with MatchText), and the
// criteria text formed from what the user typed.
#include "catalogue/TextHelpers.h"
#include "reports/search/SearchCriteria.h"
#include "reports/search/SearchMatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MatchCase {
    const char* text;
    const char* pattern;
    bool caseSensitive;
    bool exact;
    bool expected;
};

const MatchCase MATCH_CASES[] = {
    {"abc", "*abc", false, false, true},
    {"xxabcxx", "*abc", false, false, true},
    {"xxabcxx", "abc", false, false, false},        // no star: only at the start
    {"abcdef", "abc", false, false, true},          // the rest of the text does not matter
    {"", "", false, false, true},                   // an empty pattern matches every text
    {"anything", "", false, false, true},
    {"", "*a", false, false, false},
    {"Report.PDF", "*report.pdf", false, false, true},
    {"Report.PDF", "*report.pdf", true, false, false},
    {"Report.PDF", "*Report.PDF", true, false, true},
    {"song.mp3", "*s?ng", false, false, true},
    {"song.mp3", "*.[mM]p[0-9]", false, false, true},
    {"song.MP3", "*.[m]p3", false, false, true},    // sets ignore case too
    {"song.MP3", "*.[m]p3", true, false, false},
    {"STRASSE", "*straße", false, false, false},    // one character never folds to two
    {"ÉCOLE", "*école", false, false, true},        // Unicode letters fold
    {"Ωmega", "*ωMEGA", false, false, true},
    {"abc", "abc", false, true, true},
    {"abcd", "abc", false, true, false},            // exact: the whole text
    {"ABC", "abc", false, true, true},
    {"ABC", "abc", true, true, false},
    {"*abc", "*abc", false, true, true},            // exact compares the pattern as text
    {"xabc", "*abc", false, true, false},
    {"K", "*\xE2\x84\xAA", false, false, true},     // KELVIN SIGN folds to k
    {"\xC4\xB0stanbul.txt", "istanbul", false, false, true}, // DOTTED CAPITAL I folds to i
    {"\xC4\xB1stanbul.txt", "ISTANBUL", false, false, true}, // and DOTLESS I
    {"naïve café", "*CAFÉ", false, false, true},
    {"a", "[", false, false, false},                // an unclosed set stands for itself
    {"[", "[", false, false, true},
};

class MatchTextTable : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchTextTable, MatchTextAndMatcherAgree)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(MatchText(c.text, c.pattern, c.caseSensitive, c.exact), c.expected) << c.text << " ~ " << c.pattern;
    SearchMatcher matcher(c.pattern, c.caseSensitive, c.exact);
    EXPECT_EQ(matcher.Matches(c.text), c.expected) << c.text << " ~ " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchTextTable, testing::ValuesIn(MATCH_CASES));

// Many stars against a long text that almost matches: a backtracking match
// would take exponential time; this one finishes at once.
TEST(SearchMatch, PathologicalPatternEndsQuickly)
{
    std::string text(4000, 'a');
    std::string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += "*a";
    pattern += "*b";
    EXPECT_FALSE(MatchText(text, pattern, false, false));
    EXPECT_FALSE(SearchMatcher(pattern, false, false).Matches(text));
    text += 'b';
    EXPECT_TRUE(SearchMatcher(pattern, true, false).Matches(text));
}

// The quick forms against MatchText on texts around them: ASCII and not,
// at the start, in the middle, at the end, longer and shorter than the pattern.
TEST(SearchMatch, QuickFormsAgreeWithMatchText)
{
    const char* texts[] = {"", "a", "ab", "xAbC", "abcabc", "ABD", "émile abc", "ab\xFF", "zzzABC"};
    const char* patterns[] = {"*abc", "abc", "*", "*b", "ab", "*ABC"};
    for (const char* pattern : patterns)
        for (bool caseSensitive : {false, true})
            for (const char* text : texts)
                EXPECT_EQ(SearchMatcher(pattern, caseSensitive, false).Matches(text),
                          MatchText(text, pattern, caseSensitive, false))
                    << text << " ~ " << pattern << " case " << caseSensitive;
}

TEST(SearchCriteriaText, FormedAsTheDialogForms)
{
    EXPECT_EQ(FormCriteriaText("*abc", false), "*abc");
    EXPECT_EQ(FormCriteriaText("abc", false), "*abc");
    EXPECT_EQ(FormCriteriaText("?bc", false), "?bc");
    EXPECT_EQ(FormCriteriaText("  abc \t", false), "*abc");
    EXPECT_EQ(FormCriteriaText("   ", false), "");
    EXPECT_EQ(FormCriteriaText(" abc ", true), "abc"); // exact: as typed
}

TEST(SearchCriteriaText, LocalDaysRunFromFirstToLastSecond)
{
    const int64_t noon = 1592222400; // some moment of a day
    const int64_t start = StartOfLocalDay(noon);
    const int64_t end = EndOfLocalDay(noon);
    EXPECT_LE(start, noon);
    EXPECT_GE(end, noon);
    EXPECT_GE(end - start, 23 * 3600 - 1); // a day with a daylight-saving change may be shorter
    EXPECT_LE(end - start, 25 * 3600 - 1);
    EXPECT_EQ(StartOfLocalDay(end), start);
    EXPECT_GT(StartOfLocalDay(end + 1), end);
}

} // namespace

namespace {

struct PrefilterCase {
    const char* bytes;
    const char* pattern;
    bool caseSensitive;
    bool mayMatch;
};

// The stream check may only say "no" when no parse could find a hit.
const PrefilterCase PREFILTER_CASES[] = {
    {"<a1><b><c>Song.mp3</c></b></a1>", "*song", false, true},
    {"<a1><b><c>Song.mp3</c></b></a1>", "*song", true, false},
    {"<a1><b><c>tune.mp3</c></b></a1>", "*song", false, false},
    {"<a1><b><c>tune.mp3</c></b></a1>", "song", false, false},
    {"<a1><b><c>&#115;ong</c></b></a1>", "*song", false, true},                 // a character reference
    {"<a1><b><c>\xC5\xBFong</c></b></a1>", "*song", false, true},               // LONG S folds to s
    {"<a1><b><c>\xC5\xBFong</c></b></a1>", "*song", true, false},
    {"<a1><b><c>\xC4\xB0stanbul.txt</c></b></a1>", "istanbul", false, true},    // DOTTED CAPITAL I folds to i
    {"<a1><b><c>\xC4\xB1stanbul.txt</c></b></a1>", "istanbul", false, true},    // DOTLESS I folds to i
    {"<a1><b><c>\xE2\x84\xAAilo</c></b></a1>", "kilo", false, true},           // KELVIN SIGN folds to k
    {"<a1><b><c>\xC4\xB0stanbul.txt</c></b></a1>", "istanbul", true, false},
    {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a1/>", "*song", false, true},
    {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1/>", "*song", false, false},
    {"\xFF\xFE<\0a\0", "*song", false, true},                                   // UTF-16
    {"<a1><b><c>tune</c></b></a1>", "*s?ng", false, true},                       // wildcards: always parsed
    {"<a1><b><c>tune</c></b></a1>", "*a&b", false, true},                        // "&" is written escaped
    {"<a1><b><c>tune</c></b></a1>", "", false, true},
    {"<a1><b><c>tune</c></b></a1>encoding=", "*song", false, true},              // cut short after the name
};

class PrefilterTable : public testing::TestWithParam<PrefilterCase> {};

TEST_P(PrefilterTable, SaysNoOnlyWhenNothingCanMatch)
{
    const PrefilterCase& c = GetParam();
    SearchMatcher matcher(c.pattern, c.caseSensitive, false);
    std::string_view bytes(c.bytes, std::char_traits<char>::length(c.bytes) + (c.bytes[0] == '\xFF' ? 3 : 0));
    EXPECT_EQ(matcher.MayMatchInDocument(bytes), c.mayMatch) << c.bytes << " ~ " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefilterTable, testing::ValuesIn(PREFILTER_CASES));

} // namespace
