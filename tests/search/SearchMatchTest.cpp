// The matching the search relies on: MatchText and the wildcards, the
// matcher's quick forms (which must always agree with MatchText), and the
// criteria text formed from what the user typed.
#include "catalogue/TextHelpers.h"
#include "reports/search/SearchCriteria.h"
#include "reports/search/SearchMatcher.h"

#include "platform/text/CaseFold.h"
#include "platform/text/Utf8.h"
#include "reports/search/FoldedLiteralFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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
    // Composed and decomposed forms of a name find each other.
    {"cafe\xCC\x81-mac.txt", "caf\xC3\xA9", false, false, true},   // typed composed, stored decomposed
    {"caf\xC3\xA9.txt", "*cafe\xCC\x81", false, false, true},      // and the other way round
    {"CAFE\xCC\x81", "caf\xC3\xA9", false, true, true},            // exact, case ignored
    {"CAFE\xCC\x81", "caf\xC3\xA9", true, true, false},
    {"cafe\xCC\x81", "cafe", false, true, false},                    // exact: the accent is part of it
    {"cafe\xCC\x81", "cafe", false, false, true},                    // an ASCII start still matches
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
    {"<?xml version=\"1.0\" encoding=", "*song", false, true},                  // a declaration cut short
    {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a1><c>encoding=\"ASCII\"</c></a1>", "*song", false, false},
    {"\xEF\xBB\xBF<a1><b><c>tune</c></b></a1>", "*song", false, false},              // a UTF-8 byte-order mark
    {"<\0a\0", "*song", false, true},                                              // UTF-16 without a mark
    {"<a1><b><c>s<!-- a comment -->ong</c></b></a1>", "*song", false, true},          // text split by markup
    {"<a1><b><c>s<![CDATA[on]]>g</c></b></a1>", "*song", false, true},
    {"<a1><b><c>so<?pi?>ng</c></b></a1>", "*song", false, true},
    {"<a1><b><c>\xE2\x84\xAAilo</c></b></a1>", "*song", false, false},            // folds to k: not in "song"
    {"<a1><b><c>caf\xC3\xA9 tune</c></b></a1>", "*song", false, false},
};

class PrefilterTable : public testing::TestWithParam<PrefilterCase> {};

TEST_P(PrefilterTable, SaysNoOnlyWhenNothingCanMatch)
{
    const PrefilterCase& c = GetParam();
    SearchMatcher matcher(c.pattern, c.caseSensitive, false);
    std::string_view bytes(c.bytes, std::char_traits<char>::length(c.bytes) + (c.bytes[0] == '\xFF' || c.bytes[1] == '\0' ? 3 : 0));
    EXPECT_EQ(matcher.MayMatchInDocument(bytes), c.mayMatch) << c.bytes << " ~ " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefilterTable, testing::ValuesIn(PREFILTER_CASES));

// What could split or spell the text is found at every place of a longer
// document, many places at a time, and its lone halves are not taken for it.
TEST(SearchMatch, PrefilterSeesMarkupAtEveryPlace)
{
    const SearchMatcher matcher("*song", false, false);
    const std::string head = "<a1><b><c>";
    const std::string tail = "</c></b></a1>";
    for (const std::string pair : {"&#", "<!", "<?", "&!", "<#", "& #", "< ?", "#", "!", "?"}) {
        const bool splits = pair == "&#" || pair == "<!" || pair == "<?";
        for (size_t place = 0; place < 70; ++place) {
            std::string body(70, 't');
            body.replace(place, pair.size(), pair);
            EXPECT_EQ(matcher.MayMatchInDocument(head + body + tail), splits) << pair << " at " << place;
        }
    }
}

// The matcher's table of characters that fold to ASCII is the folding's own.
TEST(SearchMatch, SpellingsOfAsciiAreAllThatFoldToAscii)
{
    std::vector<std::pair<std::string, char>> found;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const char32_t folded = orbica::text::FoldCodePoint(c);
        if (folded < 0x80) {
            std::string bytes;
            orbica::text::AppendUtf8(bytes, c);
            found.emplace_back(bytes, static_cast<char>(folded));
        }
    }
    std::vector<std::pair<std::string, char>> table;
    for (const FoldedSpelling& spelling : NonAsciiSpellingsOfAscii())
        table.emplace_back(spelling.bytes, spelling.folded);
    std::sort(found.begin(), found.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(table, found);
}

// The byte search against a plain scan, at every alignment and length
// around the sixteen and thirty-two positions it tries at once.
TEST(SearchMatch, LiteralFinderFindsTheFirstPlace)
{
    auto plainFind = [](const std::string& bytes, const std::string& literal, bool caseSensitive) {
        for (size_t at = 0; at + literal.size() <= bytes.size(); ++at) {
            bool same = true;
            for (size_t k = 0; k < literal.size() && same; ++k) {
                char c = bytes[at + k];
                if (!caseSensitive && c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
                same = c == literal[k];
            }
            if (same)
                return at;
        }
        return std::string::npos;
    };
    for (const std::string literal : {"a", "ab", "song", "a-b.c", "holiday", "[x]", "marmalade", "zz", "qzq"}) {
        for (bool caseSensitive : {false, true}) {
            const FoldedLiteralFinder finder(literal, caseSensitive);
            for (size_t length = 0; length < 90; ++length) {
                for (size_t place = 0; place + literal.size() <= length; place += 3) {
                    // '@' and '`' differ from letters only in the case bit's neighbours.
                    std::string bytes(length, '@');
                    for (size_t i = 0; i < length; i += 2)
                        bytes[i] = '`';
                    std::string spelled = literal;
                    if (!caseSensitive && !spelled.empty() && spelled[0] >= 'a' && spelled[0] <= 'z')
                        spelled[0] = static_cast<char>(spelled[0] - 'a' + 'A');
                    bytes.replace(place, spelled.size(), spelled);
                    EXPECT_EQ(finder.Find(bytes), plainFind(bytes, literal, caseSensitive))
                        << bytes << " ~ " << literal << " case " << caseSensitive;
                    EXPECT_EQ(finder.Find(bytes, place + 1), plainFind(bytes.substr(place + 1), literal, caseSensitive) == std::string::npos
                                                                 ? std::string::npos
                                                                 : place + 1 + plainFind(bytes.substr(place + 1), literal, caseSensitive));
                }
            }
        }
    }
}

} // namespace
