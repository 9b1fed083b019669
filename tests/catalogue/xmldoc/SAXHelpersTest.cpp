// The SAX element helpers written through the XML writer, and the reference
// counting of the content-handler base.
#include "catalogue/CSAXContentHandlerBase.h"
#include "catalogue/SAXHelpers.h"
#include "platform/xml/SaxReader.h"
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace xml = orbica::xml;
using xml::XmlValueType;

namespace {

struct TypedCase {
    const char* label;
    std::string text;
    XmlValueType type;
    std::string element; // as written
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.label; }

class TypedElement : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedElement, WritesOneElement)
{
    const TypedCase& c = GetParam();
    std::string out;
    xml::StringXmlSink sink(out);
    xml::XmlWriter writer(sink, xml::XmlWriter::Options{false});
    xml::SaxAttributeList attributes;
    attributes.addAttribute("xmlns:dt", xml::DATATYPES_NAMESPACE);
    EXPECT_TRUE(SAXStartElement(&writer, "r", &attributes));
    EXPECT_EQ(SAXWriteTypedElement(&writer, c.label, c.text, c.type), 1);
    EXPECT_TRUE(SAXEndElement(&writer, "r"));
    ASSERT_TRUE(writer.endDocument()) << writer.error().describe();
    EXPECT_EQ(out, "<r xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">" + c.element + "</r>");

    // What was written reads back as the text given.
    xml::MemoryXmlSource source(out);
    pugi::xml_document document;
    ASSERT_TRUE(xml::ParseXml(document, out).ok());
    EXPECT_EQ(xml::TextOf(document.document_element().first_child()), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedElement,
    testing::Values(
        TypedCase{"size", "1024", XmlValueType::Number, "<size dt:dt=\"number\">1024</size>"},
        TypedCase{"plain", "1024", XmlValueType::String, "<plain>1024</plain>"},
        TypedCase{"price", "9.95", XmlValueType::Float, "<price dt:dt=\"float\">9.95</price>"},
        TypedCase{"when", "2004-05-06T07:08:09", XmlValueType::DateTime,
                  "<when dt:dt=\"dateTime\">2004-05-06T07:08:09</when>"},
        TypedCase{"other", "x", XmlValueType::Other, "<other dt:dt=\"string\">x</other>"},
        TypedCase{"title", "Tom & Jerry", XmlValueType::String, "<title><![CDATA[Tom & Jerry]]></title>"},
        TypedCase{"gt", ">", XmlValueType::String, "<gt><![CDATA[>]]></gt>"},
        TypedCase{"empty", "", XmlValueType::String, "<empty/>"},
        TypedCase{"emptynum", "", XmlValueType::Number, "<emptynum dt:dt=\"number\"/>"},
        TypedCase{"split", "a]]>b&", XmlValueType::String, "<split><![CDATA[a]]]]><![CDATA[>b&]]></split>"},
        TypedCase{"quote", "say \"x\"", XmlValueType::String, "<quote>say \"x\"</quote>"}),
    [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.label); });

TEST(SAXHelpers, IntegerFormAndNullHandler)
{
    std::string out;
    xml::StringXmlSink sink(out);
    xml::XmlWriter writer(sink, xml::XmlWriter::Options{false});
    SAXWriteTypedElement(&writer, "y", int64_t{-5000000000});
    ASSERT_TRUE(writer.endDocument());
    EXPECT_EQ(out, "<y dt:dt=\"number\">-5000000000</y>");
    EXPECT_FALSE(SAXStartElement(nullptr, "r"));
    EXPECT_FALSE(SAXEndElement(nullptr, "r"));
    EXPECT_EQ(SAXWriteTypedElement(nullptr, "r", "x", XmlValueType::String), 1);
}

// A handler that records its own destruction and counts elements.
class CountingHandler : public CSAXContentHandlerBase {
public:
    explicit CountingHandler(bool* destroyed) : m_destroyed(destroyed) {}
    ~CountingHandler() override { *m_destroyed = true; }
    int elements = 0;

    bool startPrefixMapping(std::string_view, std::string_view) override { return true; }
    bool endPrefixMapping(std::string_view) override { return true; }
    bool startElement(std::string_view, std::string_view, std::string_view, const xml::SaxAttributes&) override
    {
        ++elements;
        return true;
    }
    bool endElement(std::string_view, std::string_view, std::string_view) override { return true; }
    bool characters(std::string_view) override { return true; }
    bool ignorableWhitespace(std::string_view) override { return true; }
    bool processingInstruction(std::string_view, std::string_view) override { return true; }
    bool skippedEntity(std::string_view) override { return true; }

private:
    bool* m_destroyed;
};

TEST(CSAXContentHandlerBase, CountsReferencesAndDeletesItselfAtZero)
{
    bool destroyed = false;
    auto* handler = new CountingHandler(&destroyed);
    EXPECT_EQ(handler->AddRef(), 1u);

    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(handler->QueryInterface(CSAXContentHandlerBase::Interface::Dispatch, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(handler->QueryInterface(CSAXContentHandlerBase::Interface::ContentHandler, &out));
    EXPECT_EQ(out, static_cast<xml::SaxContentHandler*>(handler));
    EXPECT_EQ(handler->Release(), 1u) << "the query added a reference";

    ASSERT_TRUE(xml::ParseSax("<a><b/><b/></a>", *handler).ok());
    EXPECT_EQ(handler->elements, 3);

    EXPECT_FALSE(destroyed);
    EXPECT_EQ(handler->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

} // namespace
