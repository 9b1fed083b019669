#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

using namespace orbica;
using namespace orbica::text;

namespace {
const std::string FFFD = "\xEF\xBF\xBD";
}

TEST(TextCodePage, NumbersMapToIconvNames)
{
    const std::pair<unsigned, const char*> cases[] = {
        {1252, "CP1252"}, {437, "CP437"},       {932, "CP932"},  {65001, "UTF-8"},
        {1200, "UTF-16LE"}, {28591, "ISO-8859-1"}, {20866, "KOI8-R"}, {54936, "GB18030"},
    };
    for (const auto& [number, name] : cases) {
        EXPECT_EQ(CodePageEncodingName(number), name);
        EXPECT_TRUE(IsKnownEncoding(CodePageEncodingName(number))) << name;
    }
    EXPECT_FALSE(IsKnownEncoding("no-such-encoding"));
}

TEST(TextCodePage, LegacyBytesToUtf8)
{
    struct Case {
        std::string bytes;
        std::string encoding;
        std::string expected;
    };
    const Case cases[] = {
        {"caf\xE9 \x80", "windows-1252", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"caf\xE9", "ISO-8859-1", "caf\xC3\xA9"},
        {"\x82\xA0", "CP437", "\xC3\xA9\xC3\xA1"},
        {"\xC1\xE5\xEB", "CP1251", "\xD0\x91\xD0\xB5\xD0\xBB"},
        {"\x82\xA0", "SHIFT_JIS", "\xE3\x81\x82"},
        // ASCII bytes that some code pages give other characters
        {"\\~", "SHIFT_JIS", "\xC2\xA5\xE2\x80\xBE"},
        {"\\~", "CP932", "\\~"},
        {"5%", "CP864", "5\xD9\xAA"},
        {"@", "CP037", " "}, // EBCDIC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        Error error;
        const std::string out = ToUtf8(c.bytes, c.encoding, &error);
        EXPECT_TRUE(error.ok());
        EXPECT_EQ(out, c.expected);
    }
    // ASCII bytes pass through unchanged only where ASCII is a subset.
    EXPECT_EQ(ToUtf8("pl", "UTF-16LE"), "\xE6\xB1\xB0");
    EXPECT_EQ(ToUtf8("\xE9", 1252u), "\xC3\xA9");
    EXPECT_EQ(AnsiToUtf8("\x93hi\x94"), "\xE2\x80\x9Chi\xE2\x80\x9D");
}

TEST(TextCodePage, LenientReplacesBadBytesAndGoesOn)
{
    // 0x81 has no character in windows-1252; a lone Shift-JIS lead byte at
    // the end is incomplete; an invalid UTF-8 byte in the middle.
    EXPECT_EQ(ToUtf8("a\x81" "b", "CP1252"), "a" + FFFD + "b");
    EXPECT_EQ(ToUtf8("a\x82", "SHIFT_JIS"), "a" + FFFD);
    EXPECT_EQ(ToUtf8("a\xFF" "b", "UTF-8"), "a" + FFFD + "b");
    EXPECT_EQ(ToUtf8(std::string("A\0\x3C\xD8", 4), "UTF-16LE"), "A" + FFFD);

    Error error;
    EXPECT_EQ(ToUtf8("x\xE9", "no-such-encoding", &error), "x" + FFFD);
    EXPECT_EQ(error.code, ErrorCode::Unsupported);
}

TEST(TextCodePage, StrictFormsReportTheOffset)
{
    std::string out;
    Error error = ConvertToUtf8("ab\x81" "c", "CP1252", out);
    EXPECT_EQ(error.code, ErrorCode::Corrupt);
    EXPECT_EQ(error.offset, 2);
    EXPECT_TRUE(ConvertToUtf8("\xE9t\xE9", "CP1252", out).ok());
    EXPECT_EQ(out, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(ConvertToUtf8("x", "no-such-encoding", out).code, ErrorCode::Unsupported);

    // Back to a code page: characters it lacks are "?" or an error.
    EXPECT_TRUE(ConvertFromUtf8("caf\xC3\xA9 \xE2\x82\xAC", "CP1252", out).ok());
    EXPECT_EQ(out, "caf\xE9 \x80");
    EXPECT_TRUE(ConvertFromUtf8("a\xE3\x81\x82z", "CP1252", out, true).ok());
    EXPECT_EQ(out, "a?z");
    error = ConvertFromUtf8("a\xE3\x81\x82z", "CP1252", out, false);
    EXPECT_EQ(error.code, ErrorCode::Corrupt);
    EXPECT_EQ(error.offset, 1);
    EXPECT_EQ(ConvertFromUtf8("a\xFFz", "CP1252", out).code, ErrorCode::Corrupt);
    EXPECT_TRUE(ConvertFromUtf8("Ti", "UTF-16BE", out).ok());
    EXPECT_EQ(out, std::string("\0T\0i", 4));
}

TEST(TextCodePage, LargeInputGrowsTheBuffer)
{
    const std::string bytes(100000, '\xE9');
    const std::string out = ToUtf8(bytes, "CP1252");
    ASSERT_EQ(out.size(), 200000u);
    EXPECT_EQ(out.substr(199998), "\xC3\xA9");
}
