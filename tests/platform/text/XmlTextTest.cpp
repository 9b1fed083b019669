#include "platform/text/XmlText.h"

#include <gtest/gtest.h>

using namespace orbica::text;

TEST(TextXml, AllowedCharacters)
{
    const std::pair<char32_t, bool> cases[] = {
        {0x00, false},  {0x08, false},   {0x09, true},    {0x0A, true},    {0x0D, true},
        {0x1F, false},  {0x20, true},    {0xD7FF, true},  {0xE000, true},  {0xFFFD, true},
        {0xFFFE, false}, {0xFFFF, false}, {0x10000, true}, {0x10FFFF, true}, {0x110000, false},
    };
    for (const auto& [c, allowed] : cases)
        EXPECT_EQ(IsXmlChar(c), allowed) << std::hex << static_cast<uint32_t>(c);
}

TEST(TextXml, ReplaceOrRemoveForbidden)
{
    const std::string FFFD = "\xEF\xBF\xBD";
    const std::string dirty = std::string("a\0b\x01\tc\r\n", 8) + "\xEF\xBF\xBE" + "\xFF" + "\xC3\xA9";
    EXPECT_FALSE(IsXmlClean(dirty));
    EXPECT_EQ(ReplaceXmlForbidden(dirty), "a" + FFFD + "b" + FFFD + "\tc\r\n" + FFFD + FFFD + "\xC3\xA9");
    EXPECT_EQ(ReplaceXmlForbidden(dirty, U'?'), "a?b?\tc\r\n?" + FFFD + "\xC3\xA9");
    EXPECT_EQ(RemoveXmlForbidden(dirty), "ab\tc\r\n" + FFFD + "\xC3\xA9");
    EXPECT_TRUE(IsXmlClean(ReplaceXmlForbidden(dirty)));
    EXPECT_TRUE(IsXmlClean(RemoveXmlForbidden(dirty)));

    // Clean text, a real U+FFFD included, passes unchanged.
    const std::string clean = "Tom & Jerry " + FFFD + " \xF0\x9F\x8E\xB5";
    EXPECT_TRUE(IsXmlClean(clean));
    EXPECT_EQ(ReplaceXmlForbidden(clean), clean);
    EXPECT_EQ(RemoveXmlForbidden(clean), clean);
}
