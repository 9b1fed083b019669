#include "platform/regexp/WildcardMask.h"

#include <gtest/gtest.h>

using namespace orbica;

TEST(RegExpMasks, SplitTrimsAndDropsEmptyPieces)
{
    EXPECT_EQ(SplitMaskList(" *.mp3 ;;*.jpg;  ; a b.txt "),
              (std::vector<std::string>{"*.mp3", "*.jpg", "a b.txt"}));
    EXPECT_TRUE(SplitMaskList("").empty());
    EXPECT_TRUE(SplitMaskList(" ; ").empty());
}

TEST(RegExpMasks, PatternText)
{
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"*"}, "{.*}$"},
        {{"file?.*"}, "^file.\\.{.*}$"},
        {{"*.mp3", "a?c*.txt", "readme.txt"}, "{.*\\.mp3}$|^a.c{.*\\.txt}$|^{readme\\.txt}$"},
        {{"*.*"}, "{.*\\..*}$"},
        {{}, ""},
    };
    for (const auto& [masks, expected] : cases)
        EXPECT_EQ(BuildMaskPattern(masks), expected);
}

TEST(RegExpMasks, EachMaskMatchesWholeNamesWithoutCase)
{
    RegExp re;
    ASSERT_TRUE(CompileMasks(SplitMaskList("*.mp3;a?c*.txt;readme.txt"), re));
    const std::pair<const char*, bool> cases[] = {
        {"Track01.MP3", true},   {"x.mp3.bak", false},  {"mp3", false},
        {"abc.txt", true},       {"ABCdef.TXT", true},  {"ac.txt", false},   {"xabc.txt", false},
        {"readme.txt", true},    {"README.TXT", true},  {"old-readme.txt", false},
        {"readme.txt.gz", false}, {"\xC3\xA9t\xC3\xA9.mp3", true},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(re.Match(name), expected) << name;

    // The order of the masks does not change what they match.
    RegExp reversed;
    ASSERT_TRUE(CompileMasks(SplitMaskList("readme.txt;a?c*.txt;*.mp3"), reversed));
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(reversed.Match(name), expected) << name;
}

TEST(RegExpMasks, ClassesKeepTheirMeaningAndFaultsFail)
{
    RegExp re;
    ASSERT_TRUE(CompileMasks({"[ab]*.txt"}, re));
    EXPECT_TRUE(re.Match("b1.txt"));
    EXPECT_FALSE(re.Match("c1.txt"));

    Error error;
    EXPECT_FALSE(CompileMasks({}, re, &error));
    EXPECT_FALSE(re.isValid());
    EXPECT_FALSE(CompileMasks({"a{b"}, re, &error));
    EXPECT_EQ(error.code, ErrorCode::InvalidArgument);
}
