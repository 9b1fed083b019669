#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/NodeLookup.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace orbica::library::test {
namespace {


TEST(LibraryTotalsTest, PricesAreSummedExactly)
{
    CCatalogXmlDoc doc;
    ASSERT_FALSE(doc.LoadXml("<a><b g=\"1\"><c>x</c><e g=\"1\"><s> 12.5</s></e><b g=\"2\"><e g=\"1\"><s>7 EUR</s></e></b></b>"
                             "<e g=\"2\"><s>abc</s></e></a>"));
    EXPECT_DOUBLE_EQ(SumPrices(doc, {}, false), 19.5);
    EXPECT_DOUBLE_EQ(SumPrices(doc, FindCategory(doc, {1}), true), 12.5);
    EXPECT_DOUBLE_EQ(SumPrices(doc, {}, true), 0.0);

    // One hundred thousand prices of 0.1 make exactly 10000.
    std::string xml = "<a>";
    for (int i = 1; i <= 100000; ++i)
        xml += "<e g=\"" + std::to_string(i % 65535 + 1) + "\"><s>0.1</s></e>";
    xml += "</a>";
    ASSERT_FALSE(doc.LoadXml(xml));
    EXPECT_EQ(SumPriceCents(doc, {}, true), 1000000);
    EXPECT_EQ(SumPrices(doc, {}, true), 10000.0);
}

TEST(LibraryTotalsTest, AudioTracksOfAudioCdsAndCdExtras)
{
    CCatalogXmlDoc doc;
    ASSERT_FALSE(doc.LoadXml("<a><b g=\"1\"><c>x</c>"
                             "<e g=\"1\"><p>1</p><n>12</n></e>"
                             "<e g=\"2\"><p>1</p><n>10</n></e>"
                             "<e g=\"3\"><p>3</p><n>9</n></e>"
                             "<e g=\"4\"><p>2</p><n>5</n></e>"
                             "<e g=\"5\"><p>3</p></e>"
                             "<e g=\"6\"><p> 1</p><n>50</n></e>"
                             "</b><e g=\"2\"><p>3</p><n>0</n></e></a>"));
    EXPECT_EQ(CountAudioTracks(doc, FindCategory(doc, {1}), true), 30);
    EXPECT_EQ(CountAudioTracks(doc, {}, false), 29); // the root's CD-Extra with "n" 0 takes one off
    EXPECT_EQ(CountAudioTracks(doc, {}, true), -1);
}

TEST(LibraryTotalsTest, CountsIncludeEntriesUnderTheRoot)
{
    CCatalogXmlDoc doc;
    ASSERT_FALSE(doc.LoadXml("<a><b g=\"1\"><c>x</c><e g=\"1\"/><e/><b g=\"2\"><c>y</c><e g=\"1\"/></b></b>"
                             "<b g=\"3\"><c>z</c></b><e g=\"4\"/><e g=\"5\"><x> 3 </x></e></a>"));
    int64_t categories = 0;
    int64_t discs = 0;
    CountCategoriesAndDiscs(doc, &categories, &discs);
    EXPECT_EQ(categories, 3);
    EXPECT_EQ(discs, 4);
    // Categories count wherever they lie; entries only in the root or a category.
    CCatalogXmlDoc odd;
    ASSERT_FALSE(odd.LoadXml("<a><e g=\"1\"><b g=\"9\"><e g=\"1\"/></b></e><x><e g=\"2\"/></x></a>"));
    CountCategoriesAndDiscs(odd, &categories, &discs);
    EXPECT_EQ(categories, 1);
    EXPECT_EQ(discs, 2);
    EXPECT_EQ(CountDiscsInCategory(doc, {1}), 1); // the entry without a number is not counted
    EXPECT_EQ(CountDiscsInCategory(doc, {}), 0);
    EXPECT_EQ(GetDiscPartCount(doc, {}, 5), 3);
    EXPECT_EQ(GetDiscPartCount(doc, {}, 4), 0);
    EXPECT_EQ(GetDiscPartCount(doc, {}, 9), 0);
}

TEST(LibraryTotalsTest, HostilePartCountsAreBounded)
{
    CCatalogXmlDoc doc;
    ASSERT_FALSE(doc.LoadXml("<a><e g=\"1\"><x>99999999999</x></e><e g=\"2\"><x>-4</x></e></a>"));
    EXPECT_EQ(GetDiscPartCount(doc, {}, 1), MAX_CONTENT_PARTS);
    EXPECT_EQ(GetDiscPartCount(doc, {}, 2), 0);
}

TEST(LibraryTotalsTest, IntegerTextsReadAsTheCLibraryDoes)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {" \t\v\f\r\n-12abc", -12},
        {"+7", 7},
        {"- 3", 0},
        {"", 0},
        {"x1", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"-2147483648", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCInteger(c.text), c.value) << c.text;
}

} // namespace
} // namespace orbica::library::test
