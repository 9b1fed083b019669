// The catalogue document's generic operations: the short-name table, child
// texts under the CDATA rule (library and content documents), attributes,
// copying and moving children, selection and the instance's states.
#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/CatalogShortNames.h"
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace xml = orbica::xml;

namespace {

constexpr int NAME_C = 2;   // "c"
constexpr int NAME_H = 7;   // "h"
constexpr int NAME_A1 = 26; // "a1"
constexpr int NAME_E3 = 68; // "e3"

// Kinds of child content, as a saved document shows them.
int CountNodes(const pugi::xml_node& element, pugi::xml_node_type type)
{
    int count = 0;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        count += child.type() == type;
    return count;
}

std::string Saved(const CCatalogXmlDoc& doc)
{
    std::string out;
    EXPECT_TRUE(doc.SaveXml(out).ok());
    return out;
}

TEST(CatalogShortNames, TableFollowsItsRule)
{
    EXPECT_EQ(CatalogShortNamesCount, 69);
    EXPECT_EQ(CatalogShortName(0), "a");
    EXPECT_EQ(CatalogShortName(25), "z");
    EXPECT_EQ(CatalogShortName(NAME_A1), "a1");
    EXPECT_EQ(CatalogShortName(34), "a9");
    EXPECT_EQ(CatalogShortName(35), "b0");
    EXPECT_EQ(CatalogShortName(64), "d9");
    EXPECT_EQ(CatalogShortName(NAME_E3), "e3");
    EXPECT_EQ(CatalogShortName(-1), "");
    EXPECT_EQ(CatalogShortName(69), "");
}

TEST(CCatalogXmlDoc, StatesOfAnInstance)
{
    CCatalogXmlDoc doc;
    EXPECT_TRUE(doc.IsOpen()) << "a created document without library is open";
    EXPECT_FALSE(doc.GetRoot());
    pugi::xpath_node_set nodes;
    EXPECT_EQ(doc.SelectNodes("b", &nodes), 0);
    EXPECT_FALSE(doc.SelectSingleNode("b"));

    ASSERT_TRUE(doc.CreateRoot(0));
    EXPECT_EQ(std::string(doc.GetRoot().name()), "a");
    EXPECT_EQ(doc.GetDocument()->document_element(), doc.GetRoot());

    doc.Close();
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_FALSE(doc.GetRoot());
    EXPECT_FALSE(doc.CreateRoot(0));
    EXPECT_EQ(doc.LoadXml("<a/>").code, orbica::ErrorCode::InvalidArgument);
}

TEST(CCatalogXmlDoc, LoadFailureLeavesNoRoot)
{
    CCatalogXmlDoc doc;
    ASSERT_TRUE(doc.LoadXml("<a><b g='1'/></a>").ok());
    ASSERT_TRUE(doc.GetRoot());
    const orbica::Error error = doc.LoadXml("<a><b g='1'></a>");
    EXPECT_EQ(error.code, orbica::ErrorCode::Corrupt);
    EXPECT_FALSE(doc.GetRoot());
    EXPECT_TRUE(doc.IsOpen());
    EXPECT_EQ(doc.SelectNodes("b", nullptr), 0);
}

// The CDATA rule on the library document: markup characters give exactly one
// CDATA section, any other text plain text, and the text reads back as set.
TEST(CCatalogXmlDoc, ChildTextFollowsTheCdataRule)
{
    CCatalogXmlDoc doc;
    pugi::xml_node entry = doc.CreateRoot(0).append_child("e");
    struct Step {
        const char* text;
        bool cdata;
    };
    for (const Step& step : {Step{"Tom & Jerry", true}, Step{"Abbey Road", false}, Step{"<b>", true},
                             Step{"x ]]> y & z", true}, Step{"", false}, Step{"a > b", true}, Step{"plain", false}}) {
        ASSERT_TRUE(doc.SetChildText(entry, NAME_H, step.text, nullptr)) << step.text;
        const pugi::xml_node child = entry.child("h");
        EXPECT_EQ(CountNodes(entry, pugi::node_element), 1) << "one child, set again in place";
        EXPECT_EQ(CountNodes(child, pugi::node_cdata), step.cdata ? 1 : 0) << step.text;
        EXPECT_EQ(CountNodes(child, pugi::node_pcdata), !step.cdata && *step.text ? 1 : 0) << step.text;
        std::string back;
        EXPECT_TRUE(CCatalogXmlDoc::GetChildText(entry, &back, NAME_H, nullptr));
        EXPECT_EQ(back, step.text);
    }
    // The saved form survives a reload with its text.
    ASSERT_TRUE(doc.SetChildText(entry, NAME_H, "x ]]> y & z", nullptr));
    CCatalogXmlDoc reloaded;
    ASSERT_TRUE(reloaded.LoadXml(Saved(doc)).ok());
    std::string back;
    EXPECT_TRUE(CCatalogXmlDoc::GetChildText(reloaded.GetRoot().child("e"), &back, NAME_H, nullptr));
    EXPECT_EQ(back, "x ]]> y & z");
}

TEST(CCatalogXmlDoc, ExistingChildKeepsItsPlaceNewOneGoesLast)
{
    CCatalogXmlDoc doc;
    ASSERT_TRUE(doc.LoadXml("<a><e g='1'><h>old</h><i>loc</i></e></a>").ok());
    pugi::xml_node entry = doc.GetRoot().child("e");
    ASSERT_TRUE(doc.SetChildText(entry, NAME_H, "new", nullptr));
    ASSERT_TRUE(doc.SetChildText(entry, NAME_C, "last", nullptr));
    EXPECT_EQ(Saved(doc), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<a><e g=\"1\"><h>new</h><i>loc</i><c>last</c></e></a>");
}

// Content documents: children live in "urn:CDs"; written with the namespace
// URI, read with the "a:" prefix, in both forms such documents come in.
TEST(CCatalogXmlDoc, ContentDocumentChildrenInTheNamespace)
{
    for (const char* source : {"<a1 xmlns='urn:CDs' i='3'><a><c>Music</c></a></a1>",
                               "<p:a1 xmlns:p='urn:CDs' i='3'><p:a><p:c>Music</p:c></p:a></p:a1>"}) {
        CCatalogXmlDoc doc;
        ASSERT_TRUE(doc.LoadXml(source).ok());
        pugi::xml_node folder = doc.SelectSingleNode("a:a");
        ASSERT_TRUE(folder) << source;
        std::string name;
        EXPECT_TRUE(CCatalogXmlDoc::GetChildText(folder, &name, NAME_C, "a:"));
        EXPECT_EQ(name, "Music");
        EXPECT_FALSE(CCatalogXmlDoc::GetChildText(folder, &name, NAME_E3, "a:"));
        EXPECT_EQ(name, "");

        ASSERT_TRUE(doc.SetChildText(folder, NAME_E3, "first", "urn:CDs"));
        ASSERT_TRUE(doc.SetChildText(folder, NAME_E3, "second & last", "urn:CDs"));
        EXPECT_EQ(doc.SelectNodes("a:a/a:e3", nullptr), 1) << source;
        std::string text;
        EXPECT_TRUE(CCatalogXmlDoc::GetChildText(folder, &text, NAME_E3, "a:"));
        EXPECT_EQ(text, "second & last");

        // The saved document still has the child in the namespace.
        CCatalogXmlDoc reloaded;
        ASSERT_TRUE(reloaded.LoadXml(Saved(doc)).ok());
        pugi::xml_node e3 = reloaded.SelectSingleNode("a:a/a:e3");
        ASSERT_TRUE(e3);
        EXPECT_EQ(xml::NamespaceUriOf(e3), "urn:CDs");
        EXPECT_EQ(xml::TextOf(e3), "second & last");
    }
}

TEST(CCatalogXmlDoc, NamespacedChildIsNotConfusedWithAPlainOne)
{
    // A child "e3" outside the namespace is not the one asked for.
    CCatalogXmlDoc doc;
    ASSERT_TRUE(doc.LoadXml("<a1 xmlns='urn:CDs'><a><e3 xmlns=''>plain</e3></a></a1>").ok());
    pugi::xml_node folder = doc.GetRoot().first_child();
    ASSERT_TRUE(doc.SetChildText(folder, NAME_E3, "ns", "urn:CDs"));
    EXPECT_EQ(CountNodes(folder, pugi::node_element), 2);
    std::string text;
    EXPECT_TRUE(CCatalogXmlDoc::GetChildText(folder, &text, NAME_E3, "a:"));
    EXPECT_EQ(text, "ns");
}

TEST(CCatalogXmlDoc, RefusesWhatCannotBeSet)
{
    CCatalogXmlDoc doc;
    pugi::xml_node root = doc.CreateRoot(0);
    root.append_child(pugi::node_pcdata).set_value("t");
    EXPECT_FALSE(doc.SetChildText(pugi::xml_node(), NAME_H, "x", nullptr));
    EXPECT_FALSE(doc.SetChildText(root.first_child(), NAME_H, "x", nullptr)) << "a text node is not an element";
    EXPECT_FALSE(doc.SetChildText(root, 69, "x", nullptr));
    EXPECT_FALSE(doc.SetChildText(root, -1, "x", nullptr));
    EXPECT_FALSE(CCatalogXmlDoc::SetAttribute(root, "a b", "x"));
    EXPECT_FALSE(CCatalogXmlDoc::SetAttribute(root.first_child(), "g", "1"));
}

TEST(CCatalogXmlDoc, Attributes)
{
    CCatalogXmlDoc doc;
    pugi::xml_node category = doc.CreateRoot(0).append_child("b");
    category.append_child(pugi::node_pcdata).set_value("text");
    std::string value = "stale";
    EXPECT_FALSE(CCatalogXmlDoc::GetAttribute(category, "g", &value));
    EXPECT_EQ(value, "") << "the output is cleared first";
    EXPECT_FALSE(CCatalogXmlDoc::GetAttribute(category.first_child(), "g", &value)) << "text node";

    EXPECT_TRUE(CCatalogXmlDoc::SetAttribute(category, "g", int64_t{65535}));
    EXPECT_TRUE(CCatalogXmlDoc::GetAttribute(category, "g", &value));
    EXPECT_EQ(value, "65535");
    uint16_t number = 0;
    EXPECT_TRUE(CCatalogXmlDoc::GetAttributeU16(category, "g", &number));
    EXPECT_EQ(number, 65535);
    for (const char* bad : {"65536", "-1", "", "12x", "0x10"}) {
        ASSERT_TRUE(CCatalogXmlDoc::SetAttribute(category, "g", bad));
        EXPECT_FALSE(CCatalogXmlDoc::GetAttributeU16(category, "g", &number)) << bad;
    }
    EXPECT_TRUE(CCatalogXmlDoc::SetAttribute(category, "g", "7"));
    EXPECT_EQ(std::distance(category.attributes_begin(), category.attributes_end()), 1) << "set in place, not added";
}

TEST(CCatalogXmlDoc, TrimmedText)
{
    CCatalogXmlDoc doc;
    ASSERT_TRUE(doc.LoadXml("<a><b><c> \t word\t </c></b></a>").ok());
    std::string text = "stale";
    EXPECT_TRUE(CCatalogXmlDoc::GetChildTextTrimmed(doc.GetRoot().child("b"), &text, NAME_C, nullptr));
    EXPECT_EQ(text, "word");
    text = "stale";
    EXPECT_FALSE(CCatalogXmlDoc::GetChildTextTrimmed(doc.GetRoot().child("b"), &text, NAME_H, nullptr));
    EXPECT_EQ(text, "");
}

TEST(CCatalogXmlDoc, CopyChildText)
{
    CCatalogXmlDoc doc;
    ASSERT_TRUE(doc.LoadXml("<a><b g='1'><d>5F00</d><f>A &amp; B</f></b><b g='2'><d>1</d></b></a>").ok());
    pugi::xml_node source = doc.SelectSingleNode("b[@g=1]");
    pugi::xml_node target = doc.SelectSingleNode("b[@g=2]");
    // Both have "d": the text is copied.
    EXPECT_TRUE(doc.CopyChildText(source, target, 3));
    std::string text;
    CCatalogXmlDoc::GetChildText(target, &text, 3, nullptr);
    EXPECT_EQ(text, "5F00");
    EXPECT_TRUE(source.child("d"));
    // Only the source has "f": the element moves.
    EXPECT_TRUE(doc.CopyChildText(source, target, 5));
    EXPECT_FALSE(source.child("f"));
    CCatalogXmlDoc::GetChildText(target, &text, 5, nullptr);
    EXPECT_EQ(text, "A & B");
    // Neither has "h".
    EXPECT_FALSE(doc.CopyChildText(source, target, NAME_H));

    // Across documents (an imported library into the open one) the move works too.
    CCatalogXmlDoc imported;
    ASSERT_TRUE(imported.LoadXml("<a><b g='1'><f>note</f></b></a>").ok());
    pugi::xml_node from = imported.GetRoot().child("b");
    EXPECT_TRUE(doc.CopyChildText(from, source, 5));
    EXPECT_FALSE(from.child("f"));
    CCatalogXmlDoc::GetChildText(source, &text, 5, nullptr);
    EXPECT_EQ(text, "note");
}

TEST(CCatalogXmlDoc, SetRootCopiesDeeply)
{
    CCatalogXmlDoc library;
    ASSERT_TRUE(library.LoadXml("<a><b g='1'><c>Rock</c><e g='2'><h>Disc</h></e></b></a>").ok());
    CCatalogXmlDoc exported;
    exported.SetRoot(library.SelectSingleNode("b[@g=1]"));
    ASSERT_TRUE(exported.GetRoot());
    EXPECT_EQ(exported.SelectNodes("e", nullptr), 1);
    // The copy is independent of its source.
    library.GetRoot().remove_child(library.GetRoot().first_child());
    EXPECT_EQ(exported.SelectNodes("e", nullptr), 1);

    // A root may be replaced by part of itself.
    exported.SetRoot(exported.SelectSingleNode("e"));
    EXPECT_EQ(std::string(exported.GetRoot().name()), "e");
    EXPECT_EQ(Saved(exported), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><e g=\"2\"><h>Disc</h></e>");

    // A content part's folder keeps its namespace as a new root.
    CCatalogXmlDoc content;
    ASSERT_TRUE(content.LoadXml("<a1 xmlns='urn:CDs'><a><c>Sub</c></a></a1>").ok());
    CCatalogXmlDoc part;
    part.SetRoot(content.SelectSingleNode("a:a"));
    EXPECT_EQ(part.SelectNodes("a:c", nullptr), 1);

    exported.SetRoot(pugi::xml_node());
    EXPECT_FALSE(exported.GetRoot());
}

TEST(CCatalogXmlDoc, SelectNodesMatchesValuesNotPastedText)
{
    CCatalogXmlDoc doc;
    ASSERT_TRUE(doc.LoadXml("<a><b g='1'><c>It's \"quoted\" [x]</c></b><b g='2'><c>Other</c></b></a>").ok());
    xml::XPathVariables variables;
    variables.set("name", "It's \"quoted\" [x]");
    pugi::xpath_node_set nodes;
    EXPECT_EQ(doc.SelectNodes("b[c = $name]", &nodes, {}, &variables), 1);
    EXPECT_EQ(std::string(nodes.first().node().attribute("g").value()), "1");
    // Relative to a start node.
    EXPECT_EQ(doc.SelectNodes("c", &nodes, doc.SelectSingleNode("b[@g=2]")), 1);
    EXPECT_EQ(doc.SelectNodes("b[", &nodes), 0) << "a bad expression selects nothing";
}

} // namespace
