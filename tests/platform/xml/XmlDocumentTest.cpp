// DOM parse and save: refusals with a clear Error, and saves that survive a
// reparse with every text intact (escaping, CDATA, replaced characters).
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlText.h"

#include <gtest/gtest.h>

using namespace orbica;
using namespace orbica::xml;

namespace {

struct BadInput {
    const char* label;
    std::string bytes;
    ErrorCode code;
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.label; }


class ParseRefuses : public testing::TestWithParam<BadInput> {};

TEST_P(ParseRefuses, WithCodeAndEmptyDocument)
{
    pugi::xml_document document;
    document.append_child("old");
    const Error error = ParseXml(document, GetParam().bytes);
    EXPECT_EQ(error.code, GetParam().code) << error.describe();
    EXPECT_FALSE(error.message.empty());
    EXPECT_FALSE(document.first_child()) << "a failed parse leaves nothing behind";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ParseRefuses,
    testing::Values(BadInput{"empty", "", ErrorCode::Corrupt},
                    BadInput{"unclosed", "<a><b></a>", ErrorCode::Corrupt},
                    BadInput{"truncated", "<a><b>text", ErrorCode::Corrupt},
                    BadInput{"doctype_entities",
                             "<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;\">]><a>&y;</a>",
                             ErrorCode::Unsupported},
                    BadInput{"doctype_external", "<!DOCTYPE a SYSTEM \"/etc/passwd\"><a/>", ErrorCode::Unsupported}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.label); });

TEST(XmlDocument, ParseErrorCarriesOffset)
{
    pugi::xml_document document;
    const Error error = ParseXml(document, "<a><b></c></a>");
    EXPECT_EQ(error.code, ErrorCode::Corrupt);
    EXPECT_GE(error.offset, 6);
}

TEST(XmlDocument, ParseReadsUtf16AndDropsBlankText)
{
    // "<a> <b>x</b> </a>" in UTF-16LE with a byte-order mark.
    const std::string ascii = "<a> <b>x</b> </a>";
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, bytes).ok());
    const pugi::xml_node a = document.document_element();
    EXPECT_EQ(std::string(a.first_child().name()), "b") << "blank text between elements is dropped";
    EXPECT_EQ(TextOf(a), "x");
}

TEST(XmlDocument, ABlankTextThatIsTheWholeContentStays)
{
    // A file or entry may be named by blanks alone; so may a comment be only line ends.
    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, "<a><c> </c><j>\n\n</j> <e><f>x</f></e></a>").ok());
    const pugi::xml_node a = document.document_element();
    EXPECT_EQ(TextOf(a.child("c")), " ");
    EXPECT_EQ(TextOf(a.child("j")), "\n\n");
    EXPECT_EQ(a.child("j").next_sibling().name(), std::string("e")) << "blank text between elements is dropped";
    std::string saved;
    ASSERT_TRUE(SaveXml(document, saved).ok());
    EXPECT_NE(saved.find("<c> </c>"), std::string::npos) << saved;
}

TEST(XmlDocument, SaveRoundTripsTextsAndStructure)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("a1");
    root.append_attribute("xmlns").set_value("urn:CDs");
    root.append_attribute("q").set_value("\"<&>\"");
    SetText(root.append_child("c"), "Tom & Jerry ]]> <x>", true);
    SetText(root.append_child("d"), "plain < text", false);
    SetText(root.append_child("e"), std::string("bell\x07 and \xFF"), false);
    root.append_child("f");
    std::string saved;
    ASSERT_TRUE(SaveXml(document, saved).ok());
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

    pugi::xml_document again;
    ASSERT_TRUE(ParseXml(again, saved).ok()) << saved;
    const pugi::xml_node back = again.document_element();
    EXPECT_EQ(std::string(back.attribute("q").value()), "\"<&>\"");
    EXPECT_EQ(TextOf(back.child("c")), "Tom & Jerry ]]> <x>");
    EXPECT_EQ(back.child("c").first_child().type(), pugi::node_cdata);
    EXPECT_EQ(TextOf(back.child("d")), "plain < text");
    EXPECT_EQ(back.child("d").first_child().type(), pugi::node_pcdata);
    EXPECT_EQ(TextOf(back.child("e")), "bell\xEF\xBF\xBD and \xEF\xBF\xBD");
    EXPECT_TRUE(back.child("f"));

    std::string savedAgain;
    ASSERT_TRUE(SaveXml(again, savedAgain).ok());
    EXPECT_EQ(savedAgain, saved) << "a reparsed save saves the same bytes";
}

TEST(XmlDocument, TextsKeptInElementsReadSetAndSaveAsTextNodes)
{
    // The first element of r: text is what TextOf gives, own what OwnTextOf gives.
    struct Case {
        const char* xml;
        const char* text;
        const char* own;
    } cases[] = {
        {"<r><e>plain &amp; escaped</e></r>", "plain & escaped", "plain & escaped"},
        {"<r><e>before<![CDATA[<c>]]>after</e></r>", "before<c>after", "before<c>after"},
        {"<r><e><![CDATA[<c>]]>after</e></r>", "<c>after", "<c>after"},
        {"<r><e>mixed<x>inner</x>tail</e></r>", "mixedinnertail", "mixedtail"},
        {"<r><e/></r>", "", ""},
    };
    for (const Case& c : cases) {
        pugi::xml_document nodes, inElement;
        ASSERT_FALSE(ParseXml(nodes, c.xml));
        ASSERT_FALSE(ParseXml(inElement, c.xml, ElementText::InElement));
        std::string savedNodes, savedInElement;
        ASSERT_FALSE(SaveXml(nodes, savedNodes));
        ASSERT_FALSE(SaveXml(inElement, savedInElement));
        EXPECT_EQ(savedInElement, savedNodes) << c.xml;
        const pugi::xml_node element = inElement.document_element().first_child();
        EXPECT_EQ(TextOf(element), c.text) << c.xml;
        EXPECT_EQ(OwnTextOf(element), c.own) << c.xml;
        EXPECT_EQ(TextOf(inElement), c.text) << c.xml;
        for (const char* text : {"new", "a < b", ""}) {
            for (pugi::xml_document* document : {&nodes, &inElement})
                ASSERT_TRUE(SetText(document->document_element().first_child(), text, *text == 'a'));
            ASSERT_FALSE(SaveXml(nodes, savedNodes));
            ASSERT_FALSE(SaveXml(inElement, savedInElement));
            EXPECT_EQ(savedInElement, savedNodes) << c.xml << " set to " << text;
            EXPECT_EQ(TextOf(element), text);
        }
    }
}

TEST(XmlDocument, SaveOfSubtreeAndDeepTree)
{
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("r");
    for (int i = 0; i < 100000; ++i)
        node = node.append_child("n");
    node.append_child(pugi::node_pcdata).set_value("leaf");
    std::string saved;
    ASSERT_TRUE(SaveXml(document, saved).ok()) << "no recursion on deep trees";
    EXPECT_NE(saved.find("<n>leaf</n></n>"), std::string::npos);

    std::string subtree;
    ASSERT_TRUE(SaveXml(node.parent(), subtree).ok());
    EXPECT_EQ(subtree, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><n><n>leaf</n></n>");
}

TEST(XmlDocument, SaveStopsAtTheFirstRefusedWrite)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("r");
    for (int i = 0; i < 200000; ++i)
        root.append_child("n").append_child(pugi::node_pcdata).set_value("text");
    int writes = 0;
    FunctionXmlSink sink([&](std::string_view) {
        ++writes;
        return false;
    });
    EXPECT_EQ(SaveXml(document, sink).code, ErrorCode::IoError);
    EXPECT_EQ(writes, 1);
}

TEST(XmlDocument, NamespacesResolveThroughAncestors)
{
    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, "<x:a1 xmlns:x='urn:CDs' xmlns='urn:other'><x:a><c x:k='1' j='2'/></x:a></x:a1>")
                    .ok());
    const pugi::xml_node a = document.document_element().first_child();
    const pugi::xml_node c = a.first_child();
    EXPECT_EQ(NamespaceUriOf(document.document_element()), "urn:CDs");
    EXPECT_EQ(NamespaceUriOf(a), "urn:CDs");
    EXPECT_EQ(NamespaceUriOf(c), "urn:other");
    EXPECT_EQ(NamespaceUriOf(c.attribute("x:k"), c), "urn:CDs");
    EXPECT_EQ(NamespaceUriOf(c.attribute("j"), c), "");
    EXPECT_EQ(FindChildElement(document.document_element(), "a", "urn:CDs"), a);
    EXPECT_FALSE(FindChildElement(document.document_element(), "a", ""));

    // A new element in the namespace of its parent needs no declaration; one in
    // another namespace gets its own.
    pugi::xml_node same = AppendElement(c, "d", "urn:other");
    pugi::xml_node other = AppendElement(c, "e", "urn:CDs");
    EXPECT_FALSE(same.attribute("xmlns"));
    EXPECT_EQ(NamespaceUriOf(other), "urn:CDs");
}

TEST(XmlText, Rules)
{
    EXPECT_TRUE(TextNeedsCdata("a>b"));
    EXPECT_FALSE(TextNeedsCdata("a]]b\"'"));
    EXPECT_EQ(TrimXmlSpace(" \t word\t \r\n"), "word");
    EXPECT_EQ(TrimXmlSpace(" \t "), "");
    EXPECT_TRUE(IsValidXmlName("dt:dt"));
    EXPECT_TRUE(IsValidXmlName("\xC3\xA9l\xC3\xA9ment"));
    for (const char* bad : {"", "1a", ":a", "a:", "a:b:c", "-a", "a b", "a\xFF"})
        EXPECT_FALSE(IsValidXmlName(bad)) << bad;
}

} // namespace
