#include "platform/text/CaseFold.h"

#include <gtest/gtest.h>

using namespace orbica::text;

TEST(TextCaseFold, UnicodeAwareComparison)
{
    const std::pair<const char*, const char*> equal[] = {
        {"Track01.MP3", "track01.mp3"},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},             // ÉTÉ / été
        {"Stra\xC3\x9F" "e", "STRASSE"},                        // ß folds to ss
        {"\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1"}, // Σ/σ
        {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"}, // МИР / мир
    };
    for (const auto& [a, b] : equal) {
        EXPECT_TRUE(EqualsNoCase(a, b)) << a << " / " << b;
        EXPECT_EQ(CompareNoCase(a, b), 0);
    }
    EXPECT_FALSE(EqualsNoCase("abc", "abd"));
    EXPECT_LT(CompareNoCase("ABC", "abd"), 0);
    EXPECT_FALSE(EqualsNoCase("a", "a\xFF"));
}

TEST(TextCaseFold, CodePointMappings)
{
    EXPECT_EQ(ToLower("ABC \xC3\x89\xC3\x85"), "abc \xC3\xA9\xC3\xA5");
    EXPECT_EQ(ToUpper("abc \xC3\xA9"), "ABC \xC3\x89");
    EXPECT_EQ(FoldCodePoint(U'\u03C2'), U'\u03C3'); // final sigma
    EXPECT_EQ(FoldCodePoint(U'\u212A'), U'k');      // Kelvin sign
    EXPECT_EQ(FoldCodePoint(U'Q'), U'q');
    EXPECT_EQ(ToLower("a\xFF"), "a\xEF\xBF\xBD");
}

TEST(TextCaseFold, AsciiFormsTouchOnlyAsciiLetters)
{
    EXPECT_EQ(AsciiToLower("A-Z \xC3\x89"), "a-z \xC3\x89");
    EXPECT_EQ(AsciiToUpper("a-z \xC3\xA9"), "A-Z \xC3\xA9");
    EXPECT_TRUE(AsciiEqualsNoCase("README.TXT", "readme.txt"));
    EXPECT_FALSE(AsciiEqualsNoCase("\xC3\x89", "\xC3\xA9"));
}
