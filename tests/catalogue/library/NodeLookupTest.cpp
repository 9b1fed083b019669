#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibraryPositionText.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"

#include <gtest/gtest.h>

namespace orbica::library::test {
namespace {

// 1 "Outer" holding 3 "Inner" (with entry 5 "Fifth" at /tmp/x) and entry 2;
// a category named with quotes and brackets; an entry under the root.
constexpr const char* LIBRARY = R"(<a>
  <b g="1"><c> Outer </c><d>3FD0E0A0</d>
    <e g="2"><h>Second</h></e>
    <b g="3"><c>Inner</c><e g="5"><h>Fifth</h><i> /tmp/x </i></e></b>
  </b>
  <b g="4"><c>it's "odd" [1]</c></b>
  <b g="6"><c>inner</c></b>
  <e g="7"><h>Loose</h></e>
</a>)";

class NodeLookupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_doc.LoadXml(LIBRARY)); }
    CCatalogXmlDoc m_doc;
};

TEST_F(NodeLookupTest, FindsCategoriesAndEntriesByTheirNumbers)
{
    EXPECT_EQ(FindCategory(m_doc, {}), m_doc.GetRoot());
    EXPECT_STREQ(FindCategory(m_doc, {1, 3}).child_value("c"), "Inner");
    EXPECT_FALSE(FindCategory(m_doc, {1, 9}));
    EXPECT_FALSE(FindCategory(m_doc, {1, 2})); // 2 is an entry, not a category
    EXPECT_FALSE(FindDisc(m_doc, {}, 0));
    EXPECT_EQ(FindDisc(m_doc, {4}, 0), FindCategory(m_doc, {4}));
    EXPECT_STREQ(FindDisc(m_doc, {1, 3}, 5).child_value("h"), "Fifth");
    EXPECT_STREQ(FindDisc(m_doc, {}, 7).child_value("h"), "Loose");
    EXPECT_FALSE(FindDisc(m_doc, {1}, 3)); // 3 is a category
    EXPECT_EQ(GetDiscLocation(m_doc, {1, 3}, 5), "/tmp/x");

    CCatalogXmlDoc empty;
    EXPECT_FALSE(FindCategory(empty, {1}));
    EXPECT_FALSE(FindDisc(empty, {}, 7));
}

TEST_F(NodeLookupTest, SelectionsDirectAndAtAnyDepth)
{
    std::vector<pugi::xml_node> nodes;
    EXPECT_EQ(SelectCategories(m_doc, &nodes, true), 3);
    EXPECT_EQ(SelectCategories(m_doc, &nodes, false), 4);
    EXPECT_EQ(SelectDiscs(FindCategory(m_doc, {1}), &nodes, true), 1);
    EXPECT_EQ(SelectDiscs(FindCategory(m_doc, {1}), &nodes, false), 2);
    EXPECT_EQ(SelectDiscs(pugi::xml_node(), &nodes, false), 0);
    EXPECT_EQ(SelectDiscsOfCategory(m_doc, {}, &nodes, false), 3);
    EXPECT_EQ(SelectDiscsOfCategory(m_doc, {9}, &nodes, false), 0);
}

TEST_F(NodeLookupTest, NamesAreComparedAsValues)
{
    pugi::xml_node found;
    EXPECT_TRUE(FindChildByName(m_doc.GetRoot(), "it's \"odd\" [1]", true, &found));
    EXPECT_EQ(found, FindCategory(m_doc, {4}));
    EXPECT_TRUE(FindChildByName(m_doc.GetRoot(), "inner", true, &found));
    EXPECT_EQ(found, FindCategory(m_doc, {6}));
    EXPECT_FALSE(FindChildByName(m_doc.GetRoot(), "INNER", true, nullptr));
    EXPECT_FALSE(FindChildByName(m_doc.GetRoot(), "Loose", true, nullptr));
    EXPECT_TRUE(FindChildByName(m_doc.GetRoot(), "Loose", false, nullptr));
    EXPECT_FALSE(FindChildByName(m_doc.GetRoot(), "\"] | //e | b[c=\"", true, nullptr));
}

TEST_F(NodeLookupTest, PathsAndTheirTexts)
{
    CategoryPath path = {9};
    GetNodePath(m_doc, FindDisc(m_doc, {1, 3}, 5), &path);
    EXPECT_EQ(path, CategoryPath({1, 3, 5, 9}));

    std::string text;
    GetCategoryPathText(m_doc, &text, {1, 3}, " -> ");
    EXPECT_EQ(text, "Outer -> Inner");
    GetCategoryPathText(m_doc, &text, {}, " -> ", "All discs");
    EXPECT_EQ(text, "All discs");
    GetNodePathText(m_doc, &text, FindDisc(m_doc, {1, 3}, 5), "//");
    EXPECT_EQ(text, "Outer//Inner");
    GetNodePathText(m_doc, &text, m_doc.GetRoot(), "//");
    EXPECT_EQ(text, std::string(LIBRARY_NODE_TEXT));

    EXPECT_TRUE(GetCreationDateText(FindCategory(m_doc, {1}), &text));
    EXPECT_NE(text.find("03"), std::string::npos) << text; // 2003-12-05 in the locale's form
    EXPECT_FALSE(GetCreationDateText(FindCategory(m_doc, {4}), &text));
}

TEST(LibraryStreamNamesTest, NamesFollowThePlace)
{
    EXPECT_EQ(ContentStreamName({1, 5}, 12), "col1-5-12.xml");
    EXPECT_EQ(GetImageStreamName({1, 5}, 12), "img1-5-12");
    EXPECT_EQ(GetContentPartStreamName({1, 5}, 12, 2), "col1-5-12-2");
    EXPECT_EQ(GetThumbnailStreamName({}, 7), "thu-7");
    EXPECT_EQ(ContentStreamName({}, 7), "col-7.xml");
    EXPECT_EQ(GetImageStreamName({4}, 0), "img4");
    EXPECT_EQ(GetArchiveStreamName({65535, 65535}, 65535), "arc65535-65535-65535");
}

TEST(LibraryPositionTextTest, ParsesAndRejects)
{
    CategoryPath path;
    uint16_t n = 0;
    EXPECT_TRUE(ParseCategoryPosition("", &path) && path.empty());
    EXPECT_TRUE(ParseCategoryPosition("/", &path) && path.empty());
    EXPECT_TRUE(ParseCategoryPosition("1/2", &path) && path == CategoryPath({1, 2}));
    EXPECT_TRUE(ParseEntryPosition("1/2:3", &path, &n) && path == CategoryPath({1, 2}) && n == 3);
    EXPECT_TRUE(ParseEntryPosition(":7", &path, &n) && path.empty() && n == 7);
    for (const char* bad : {"0", "65536", "1//2", "a", "1/-2", "1 "})
        EXPECT_FALSE(ParseCategoryPosition(bad, &path)) << bad;
    for (const char* bad : {"1/2", "1:0", "1:", ":x"})
        EXPECT_FALSE(ParseEntryPosition(bad, &path, &n)) << bad;
    EXPECT_EQ(FormatEntryPosition({1, 2}, 3), "1/2:3");
}

} // namespace
} // namespace orbica::library::test
