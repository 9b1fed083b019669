// The pattern routine the document readers share: first group, cleaning of
// the copy, 8-bit and UTF-16 texts, and the cases that leave the output
// alone.
#include "OrbicaMedia/ExtractFirstGroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using orbica::media::ExtractFirstGroup;

int Extract8(const std::string& text, const char* pattern, MediaText& out, int caseSensitive = 0)
{
    return ExtractFirstGroup(text.data(), text.size(), pattern, out, 0, caseSensitive);
}

TEST(ExtractFirstGroupTest, FirstGroupOfAnEightBitText)
{
    const std::string dictionary = "<< /Title (First)\r\n/Author (Someone)\n/Title (Second)\n>>";
    MediaText out;
    ASSERT_EQ(Extract8(dictionary, "/Title \\({.*?}\\)[\n\r]+", out), 1);
    EXPECT_EQ(out, "First");
    ASSERT_EQ(Extract8(dictionary, "/AUTHOR \\({.*?}\\)[\n\r]+", out), 1); // case ignored
    EXPECT_EQ(out, "Someone");
    // "." crosses line ends; "*" is greedy.
    ASSERT_EQ(Extract8(dictionary, "<<{.*}>>", out), 1);
    EXPECT_EQ(out, dictionary.substr(2, dictionary.size() - 4));
}

TEST(ExtractFirstGroupTest, CopyIsCleaned)
{
    MediaText out;
    // Controls other than TAB, LF and CR, and bytes above 0x7F, become ".".
    const std::string text = std::string("(a\x01\tb\xE9\r\nc)");
    ASSERT_EQ(Extract8(text, "\\({.*}\\)", out), 1);
    EXPECT_EQ(out, "a.\tb.\r\nc");

    // UTF-16: controls become blanks, other characters stay.
    const std::u16string wide = u"<t>x\u0001y \u00e9\u2713\t</t>";
    ASSERT_EQ(ExtractFirstGroup(wide.data(), wide.size(), "<t>{.*}</t>", out, 1, 0), 1);
    EXPECT_EQ(out, "x y \xC3\xA9\xE2\x9C\x93\t");
}

TEST(ExtractFirstGroupTest, TextEndsAtItsFirstZero)
{
    MediaText out;
    const std::string text("(kept)\0(hidden)", 15);
    ASSERT_EQ(Extract8(text, "\\({.*}\\)", out), 1);
    EXPECT_EQ(out, "kept");
    const std::u16string wide(u"a\0b", 3);
    EXPECT_EQ(ExtractFirstGroup(wide.data(), wide.size(), "{b}", out, 1, 0), 0);
}

TEST(ExtractFirstGroupTest, NoMatchLeavesTheOutputAlone)
{
    struct Case {
        const char* name;
        const char* pattern;
        int caseSensitive;
    };
    const Case cases[] = {
        {"no match", "/Subject \\({.*?}\\)", 0},
        {"case-sensitive", "/title \\({.*?}\\)", 1},
        {"no group", "/Title", 0},
        {"pattern that does not compile", "{(", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaText out = "before";
        EXPECT_EQ(Extract8("/Title (x)\n", c.pattern, out, c.caseSensitive), 0);
        EXPECT_EQ(out, "before");
    }
    MediaText out = "before";
    EXPECT_EQ(ExtractFirstGroup(nullptr, 0, "{.*}", out, 0, 0), 0);
    EXPECT_EQ(out, "before");
}

} // namespace
