#include "platform/regexp/RegExp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace orbica;

namespace {

struct MatchCase {
    const char* pattern;
    const char* text;
    bool matches;
    std::vector<std::string> groups; // expected group texts when it matches
    bool caseSensitive = true;
};

} // namespace

TEST(RegExpSyntax, MatchesAndGroups)
{
    const MatchCase cases[] = {
        // groups in braces, numbered in the order they open; ( ) only groups
        {"{a+}(b){c}", "xaabc", true, {"aa", "c"}},
        {"{{a}b}", "ab", true, {"ab", "a"}},
        {"(ab)+{c}", "ababc", true, {"c"}},
        // "." takes line ends; "$" is the end of the text only
        {"a.b", "a\nb", true, {}},
        {"a$", "a\n", false, {}},
        {"^b", "ab", false, {}},
        {"{readme\\.txt}$", "my-readme.txt", true, {"readme.txt"}},
        // greedy and lazy
        {"<{.*}>", "<abc><def>", true, {"abc><def"}},
        {"<{.*?}>", "<abc><def>", true, {"abc"}},
        {"{a??}b", "ab", true, {"a"}},
        {"{a+?}", "aaa", true, {"a"}},
        // classes
        {"[0-9]+", "ab12", true, {}},
        {"^[^0-9]+$", "ab12", false, {}},
        {"[a\\]]", "]", true, {}},
        {"[-a]", "-", true, {}},
        {"[a-]", "-", true, {}},
        {"[]", "x", false, {}},
        {"[^]", "x", true, {}},
        {"[\xC3\xA0-\xC3\xBF]", "caf\xC3\xA9", true, {}},
        // escapes make characters literal, PCRE2 meanings included
        {"pointer=\\|{.*}\\|stream", "x pointer=|12 34|stream=|img|", true, {"12 34"}},
        {"stream=\\|{.*}\\|", "pointer=|1|stream=|img|", true, {"img"}},
        {"\\{\\(\\)\\}", "{()}", true, {}},
        {"a\\.b", "axb", false, {}},
        {"\\t", "t", true, {}},
        {"#", "#", true, {}},
        // abbreviations
        {"^\\d\\d$", "42", true, {}},
        {"^\\h+$", "3F9a", true, {}},
        {"^\\h+$", "3F9G", false, {}},
        {"{\\w} {\\z}", "Abbey 1969", true, {"Abbey", "1969"}},
        {"^\\a\\c$", "9x", true, {}},
        {"^\\a\\c$", "x9", false, {}},
        {"a\\bb", "a\tb", true, {}},
        {"{\\q}", "say 'hi' \"there\"", true, {"'hi'"}},
        {"x\\ny", "x\r\ny", true, {}},
        {"x\\ny", "x\ry", true, {}},
        // negation: "a" not followed by "b"
        {"a!b", "ab", false, {}},
        {"a!b", "abac", true, {}},
        {"^{a!b.}", "ac", true, {"ac"}},
        {"x!(ab)", "xab", false, {}},
        // back-references to earlier groups
        {"<{.*?}>.*?</\\0>", "<head>Contents</head>", true, {"head"}},
        {"{a}{b}\\1\\0", "abba", true, {"a", "b"}},
        // alternation: each alternative on its own
        {"{cat}|{dog}", "hotdog", true, {"", "dog"}},
        // case
        {"TRACK", "track01", false, {}},
        {"TRACK", "track01", true, {}, false},
        {"[A-C]", "b", true, {}, false},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", true, {}, false},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
        RegExp re;
        Error error = re.Parse(c.pattern, c.caseSensitive);
        ASSERT_TRUE(error.ok()) << error.describe() << " as " << re.translatedPattern();
        RegExpMatch match;
        ASSERT_EQ(re.Match(c.text, &match), c.matches) << re.translatedPattern();
        if (!c.matches)
            continue;
        ASSERT_EQ(match.groupCount(), re.groupCount());
        if (c.groups.empty())
            continue;
        ASSERT_EQ(match.groupCount(), c.groups.size());
        for (size_t i = 0; i < c.groups.size(); ++i)
            EXPECT_EQ(match.groupText(i), c.groups[i]) << "group " << i;
    }
}

TEST(RegExpSyntax, FaultsAreReportedWithTheirOffset)
{
    const std::pair<const char*, int64_t> cases[] = {
        {"{abc", 4},   {"abc}", 3},  {"(a", 2},    {"a)", 1},   {"(a}", 2},  {"*a", 0},
        {"a|+b", 2},   {"a**", 2},   {"a*+", 2},   {"a\\", 2},  {"[abc", 0}, {"[z-a]", 4},
        {"\\0{a}", 1}, {"{a\\0}", 3}, {"a!", 2},   {"^*", 1},   {"!|a", 1},
    };
    for (const auto& [pattern, offset] : cases) {
        SCOPED_TRACE(pattern);
        RegExp re;
        Error error = re.Parse(pattern);
        EXPECT_EQ(error.code, ErrorCode::InvalidArgument);
        EXPECT_EQ(error.offset, offset) << error.message;
        EXPECT_FALSE(re.isValid());
        EXPECT_FALSE(re.Match("abc"));
    }
    // Deep nesting is refused rather than recursed into.
    RegExp re;
    EXPECT_FALSE(re.Parse(std::string(5000, '(') + "a" + std::string(5000, ')')).ok());
    // A pattern that is not UTF-8 fails in PCRE2, cleanly.
    EXPECT_FALSE(re.Parse("a\xFF").ok());
}

TEST(RegExpMatching, HostileTextEndsInsteadOfBacktrackingForever)
{
    RegExp re;
    ASSERT_TRUE(re.Parse("^(a*)*b$").ok());
    const std::string text(5000, 'a');
    EXPECT_FALSE(re.Match(text)); // a match limit or quick failure, never a hang

    // Ill-formed bytes: no crash, a match is found around them.
    ASSERT_TRUE(re.Parse("{b+}").ok());
    RegExpMatch match;
    ASSERT_TRUE(re.Match("a\xFF" "bb\xC3", &match));
    EXPECT_EQ(match.groupText(0), "bb");
    EXPECT_EQ(match.group(0).offset, 2u);
}

TEST(RegExpMatching, OnePatternManyThreads)
{
    RegExp re;
    ASSERT_TRUE(re.Parse("^{\\d+}-{\\w}$").ok());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&re, &failures, t] {
            for (int i = 0; i < 2000; ++i) {
                const std::string number = std::to_string(t * 100000 + i);
                const std::string text = number + "-abc";
                RegExpMatch match;
                if (!re.Match(text, &match) || match.groupText(0) != number || match.groupText(1) != "abc")
                    ++failures;
                if (re.Match(number + "-12"))
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(RegExpMatching, UnsetGroupsAndMovedObjects)
{
    RegExp re;
    ASSERT_TRUE(re.Parse("{x}?{y}").ok());
    RegExpMatch match;
    ASSERT_TRUE(re.Match("y", &match));
    EXPECT_FALSE(match.group(0).matched);
    EXPECT_EQ(match.groupText(0), "");
    EXPECT_EQ(match.wholeText(), "y");

    RegExp moved = std::move(re);
    EXPECT_TRUE(moved.Match("xy"));
    EXPECT_FALSE(RegExp().Match("anything"));
}
