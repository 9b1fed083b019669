#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/CLibraryTreeSAXHandler.h"
#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/MediaTypeImages.h"
#include "catalogue/library/MemoryLibraryTree.h"
#include "platform/xml/SaxReader.h"

#include <gtest/gtest.h>

#include <string>

namespace orbica::library::test {
namespace {

// "text/image/data" of every item below item, depth first, nested in brackets.
std::string Describe(const MemoryLibraryTree& tree, LibraryTreeSink::Item item)
{
    std::string text;
    for (LibraryTreeSink::Item child : tree.node(item).children) {
        const auto& node = tree.node(child);
        text += "(" + node.text + "/" + std::to_string(node.image) + "/" + std::to_string(node.data);
        text += Describe(tree, child) + ")";
    }
    return text;
}

std::string TreeOf(const std::string& xml)
{
    CCatalogXmlDoc doc;
    EXPECT_FALSE(doc.LoadXml(xml));
    MemoryLibraryTree tree("library");
    LibraryTreeCounts counts;
    EXPECT_FALSE(LoadLibraryTree(doc, tree, &counts));
    // The walk counts what the library's totals count.
    int64_t categories = -1, entries = -1;
    CountCategoriesAndDiscs(doc, &categories, &entries);
    EXPECT_EQ(counts.categories, categories);
    EXPECT_EQ(counts.entries, entries);
    // The same events streamed from the bytes give the same tree.
    MemoryLibraryTree streamed("library");
    CLibraryTreeSAXHandler handler;
    handler.SetTarget(&streamed, nullptr);
    EXPECT_FALSE(orbica::xml::ParseSax(xml, handler));
    EXPECT_EQ(Describe(streamed, 1), Describe(tree, 1));
    // And so do the events of the SAX walk over the DOM.
    MemoryLibraryTree walked("library");
    CLibraryTreeSAXHandler walker;
    walker.SetTarget(&walked, nullptr);
    EXPECT_FALSE(orbica::xml::WalkSax(*doc.GetDocument(), walker));
    EXPECT_EQ(Describe(walked, 1), Describe(tree, 1));
    return Describe(tree, 1);
}

TEST(LibraryTreeTest, ItemsFollowTheDocument)
{
    const struct {
        const char* name;
        const char* xml;
        const char* tree;
    } cases[] = {
        {"empty library", "<a/>", ""},
        {"nesting in document order",
         "<a><b g=\"1\"><c>Music</c><e g=\"2\"><h>Abbey Road</h><p>1</p></e><b g=\"3\"><c>Jazz</c></b>"
         "<e g=\"4\"><p>16</p><h>Share</h></e></b><e g=\"9\"><h>Loose</h></e></a>",
         "(Music/1/1(Abbey Road/3/2)(Jazz/1/3)(Share/2/4))(Loose/2/9)"},
        {"entry without label takes its image from p", "<a><e g=\"1\"><p>13</p></e></a>", "(/6/1)"},
        {"no g leaves the data 0", "<a><b><c>x</c></b><e><h>y</h></e></a>", "(x/1/0)(y/2/0)"},
        {"markup in names", "<a><b g=\"1\"><c><![CDATA[R&B <live>]]></c></b></a>", "(R&B <live>/1/1)"},
        {"odd places", "<a><e g=\"1\"><b g=\"9\"><e g=\"1\"/></b></e><x><e g=\"2\"/></x><y:b xmlns:y=\"u\"/></a>",
         "(/2/1(/1/9(/2/1)))(/2/2)(/1/0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TreeOf(c.xml), c.tree) << c.name;
}

TEST(LibraryTreeTest, LongNamesAreCutPerBlockOfText)
{
    std::string tree = TreeOf("<a><b g=\"1\"><c>" + std::string(300, 'n') + "</c></b></a>");
    EXPECT_EQ(tree, "(" + std::string(CLibraryTreeSAXHandler::MAX_ITEM_TEXT, 'n') + "/1/1)");

    // Characters, not bytes: a name of 300 two-byte letters keeps 259 whole ones.
    std::string accented;
    for (int i = 0; i < 300; ++i)
        accented += "\xC3\xA9";
    tree = TreeOf("<a><b g=\"1\"><c>" + accented + "</c></b></a>");
    EXPECT_EQ(tree, "(" + accented.substr(0, 2 * CLibraryTreeSAXHandler::MAX_ITEM_TEXT) + "/1/1)");
}

TEST(LibraryTreeTest, WithoutTreeTheParseStops)
{
    CCatalogXmlDoc doc;
    ASSERT_FALSE(doc.LoadXml("<a><b g=\"1\"/></a>"));
    CLibraryTreeSAXHandler handler;
    EXPECT_TRUE(orbica::xml::WalkSax(*doc.GetDocument(), handler));
    CCatalogXmlDoc empty;
    MemoryLibraryTree tree;
    EXPECT_EQ(LoadLibraryTree(empty, tree).code, ErrorCode::NotFound);
    EXPECT_EQ(tree.size(), 1u);
}

TEST(MediaTypeImagesTest, CodesToIcons)
{
    const int expected[][2] = {{0, 2}, {1, 3},  {2, 2},  {3, 4},  {4, 2},  {7, 2},  {8, 5},   {12, 5},
                               {13, 6}, {14, 7}, {15, 9}, {16, 8}, {17, 10}, {18, 11}, {19, 2}, {255, 2}};
    for (const auto& [code, image] : expected)
        EXPECT_EQ(GetMediaTypeImageIndex(static_cast<unsigned>(code)), image) << code;
}

} // namespace
} // namespace orbica::library::test
