#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/CLibraryTreeSAXHandler.h"
#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/MediaTypeImages.h"
#include "catalogue/library/MemoryLibraryTree.h"
#include "platform/xml/SaxReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// A tree loaded one level at a time, as the library tree control fills it:
// the items an item was told it has are read from its element, found again
// by the places of the items on its way from the root.
class LevelByLevelTree final : public LibraryTreeSink {
public:
    explicit LevelByLevelTree(const pugi::xml_node& document) : m_document(document), m_tree("library") {}

    Item GetRootItem() override { return m_tree.GetRootItem(); }
    Item InsertItem(Item parent, int image) override
    {
        const size_t place = m_tree.node(parent).children.size();
        Item item = m_tree.InsertItem(parent, image);
        m_places.resize(m_tree.size() + 1);
        m_places[item] = place;
        return item;
    }
    Item GetParentItem(Item item) override { return m_tree.GetParentItem(item); }
    void SetItemText(Item item, std::string_view text) override { m_tree.SetItemText(item, text); }
    void SetItemImage(Item item, int image) override { m_tree.SetItemImage(item, image); }
    void SetItemData(Item item, uint32_t data) override { m_tree.SetItemData(item, data); }
    void SetItemHasUnloadedChildren(Item item) override { m_waiting.push_back(item); }

    // Fills every item told it has children; the items so told, in order.
    std::vector<Item> FillAll()
    {
        std::vector<Item> told;
        while (!m_waiting.empty()) {
            const Item item = m_waiting.front();
            m_waiting.erase(m_waiting.begin());
            told.push_back(item);
            std::vector<size_t> places;
            for (Item up = item; up != GetRootItem(); up = m_tree.GetParentItem(up))
                places.insert(places.begin(), m_places[up]);
            pugi::xml_node element = m_document;
            for (size_t place : places)
                element = ItemElementAt(element, place);
            EXPECT_FALSE(LoadLibraryTreeLevel(element, *this, item));
        }
        return told;
    }
    const MemoryLibraryTree& tree() const { return m_tree; }

private:
    pugi::xml_node m_document;
    MemoryLibraryTree m_tree;
    std::vector<size_t> m_places; // by item handle
    std::vector<Item> m_waiting;
};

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
    // Loaded a level at a time, with texts in nodes or kept in their
    // elements (as a library opens), the tree comes out the same, the counts
    // are of the whole document, and exactly the items with children were
    // told they have some.
    for (xml::ElementText placement : {xml::ElementText::Nodes, xml::ElementText::InElement}) {
        CCatalogXmlDoc placed;
        EXPECT_FALSE(placed.LoadXml(xml, placement));
        LevelByLevelTree levels(*placed.GetDocument());
        LibraryTreeCounts topCounts;
        EXPECT_FALSE(LoadLibraryTree(placed, levels, &topCounts, 1));
        EXPECT_EQ(topCounts.categories, categories);
        EXPECT_EQ(topCounts.entries, entries);
        const std::vector<LibraryTreeSink::Item> told = levels.FillAll();
        EXPECT_EQ(Describe(levels.tree(), 1), Describe(tree, 1));
        std::vector<LibraryTreeSink::Item> withChildren;
        for (LibraryTreeSink::Item item = 2; item <= levels.tree().size(); ++item)
            if (!levels.tree().node(item).children.empty())
                withChildren.push_back(item);
        std::vector<LibraryTreeSink::Item> toldSorted = told;
        std::sort(toldSorted.begin(), toldSorted.end());
        EXPECT_EQ(toldSorted, withChildren);
    }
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
        {"deep nesting with items hidden in other elements",
         "<a><b g=\"1\"><c>A</c><x><b g=\"2\"><c>B</c><b g=\"3\"><c>C</c><e g=\"4\"><h>D</h><p>1</p></e></b></b></x>"
         "<e g=\"5\"><h>E</h></e></b><b g=\"6\"><c>F</c></b></a>",
         "(A/1/1(B/1/2(C/1/3(D/3/4)))(E/2/5))(F/1/6)"},
        {"text of a category before its name and its items",
         "<a><b g=\"1\">lead<c>in</c><b g=\"2\">x<c>y</c></b></b></a>", "(leadin/1/1(xy/1/2))"},
        {"a name comes from inside its item only",
         "<a>lead<b g=\"1\"><b g=\"2\"><c>x</c></b>tail<c>y</c></b></a>", "(taily/1/1(x/1/2))"},
        {"data and images of items deeper than a level",
         "<a><b><g>7</g><c>n</c><b g=\"8\"><e><g>9</g><p>13</p></e></b></b></a>", "(n/1/7(/1/8(/6/9)))"},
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
