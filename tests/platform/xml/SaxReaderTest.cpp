// SAX-style reading: the streaming parser and the DOM walk give the same
// events; hostile inputs are refused early; a handler can stop a parse.
#include "platform/xml/SaxReader.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlWriter.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using namespace orbica;
using namespace orbica::xml;

namespace {

// Records every event as one line.
class EventLog : public SaxContentHandler {
public:
    std::vector<std::string> lines;
    std::string stopAt; // qualified name whose start returns false

    bool startDocument() override { return add("doc"); }
    bool endDocument() override { return add("/doc"); }
    bool startPrefixMapping(std::string_view prefix, std::string_view uri) override
    {
        return add("ns " + std::string(prefix) + "=" + std::string(uri));
    }
    bool endPrefixMapping(std::string_view prefix) override { return add("/ns " + std::string(prefix)); }
    bool startElement(std::string_view uri, std::string_view local, std::string_view qName,
                      const SaxAttributes& attributes) override
    {
        std::string line = "<" + std::string(qName) + " {" + std::string(uri) + "}" + std::string(local);
        for (size_t i = 0; i < attributes.length(); ++i)
            line += " " + attributes.at(i).qName + "{" + attributes.at(i).namespaceUri + "}=" + attributes.at(i).value;
        add(line);
        return qName != stopAt;
    }
    bool endElement(std::string_view uri, std::string_view local, std::string_view qName) override
    {
        return add("</" + std::string(qName) + " {" + std::string(uri) + "}" + std::string(local));
    }
    bool characters(std::string_view text) override
    {
        // Texts may arrive in pieces: join neighbouring ones.
        if (!lines.empty() && lines.back().rfind("text ", 0) == 0)
            lines.back() += std::string(text);
        else
            add("text " + std::string(text));
        return true;
    }
    bool processingInstruction(std::string_view target, std::string_view data) override
    {
        return add("pi " + std::string(target) + " " + std::string(data));
    }
    bool startCDATA() override { return add("cdata"); }
    bool endCDATA() override { return add("/cdata"); }

private:
    bool add(std::string line)
    {
        lines.push_back(std::move(line));
        return true;
    }
};

const std::string SAMPLE =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<a1 xmlns='urn:CDs' xmlns:dt='urn:schemas-microsoft-com:datatypes' i='3'>\n"
    "  <c dt:dt='number'>1 &amp; 2 &lt; &#x33;</c>\n"
    "  <d q='&quot;x&amp;y&quot;'><![CDATA[Tom & <Jerry>]]></d>\n"
    "  <?note keep?>\n"
    "  <o:e xmlns:o='urn:other' o:k='v'>mixed <f/> text</o:e>\n"
    "</a1>";

// Gives the input out one byte per read, to exercise the push parser's seams.
class TrickleSource : public XmlByteSource {
public:
    explicit TrickleSource(std::string_view bytes) : m_bytes(bytes) {}
    int64_t read(void* buffer, size_t size) override
    {
        if (m_position == m_bytes.size() || size == 0)
            return 0;
        static_cast<char*>(buffer)[0] = m_bytes[m_position++];
        return 1;
    }

private:
    std::string_view m_bytes;
    size_t m_position = 0;
};

TEST(SaxReader, StreamAndDomWalkAgree)
{
    EventLog streamed;
    ASSERT_TRUE(ParseSax(SAMPLE, streamed).ok());
    const std::vector<std::string> expected = {
        "doc",
        "ns =urn:CDs",
        "ns dt=urn:schemas-microsoft-com:datatypes",
        "<a1 {urn:CDs}a1 i{}=3",
        "<c {urn:CDs}c dt:dt{urn:schemas-microsoft-com:datatypes}=number",
        "text 1 & 2 < 3",
        "</c {urn:CDs}c",
        "<d {urn:CDs}d q{}=\"x&y\"",
        "cdata",
        "text Tom & <Jerry>",
        "/cdata",
        "</d {urn:CDs}d",
        "pi note keep",
        "ns o=urn:other",
        "<o:e {urn:other}e o:k{urn:other}=v",
        "text mixed ",
        "<f {urn:CDs}f",
        "</f {urn:CDs}f",
        "text  text",
        "</o:e {urn:other}e",
        "/ns o",
        "</a1 {urn:CDs}a1",
        "/ns ",
        "/ns dt",
        "/doc",
    };
    EXPECT_EQ(streamed.lines, expected);

    EventLog trickled;
    TrickleSource source(SAMPLE);
    ASSERT_TRUE(ParseSax(source, trickled).ok());
    EXPECT_EQ(trickled.lines, expected);

    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, SAMPLE).ok());
    EventLog walked;
    ASSERT_TRUE(WalkSax(document, walked).ok());
    // pugixml keeps processing instructions only on request, so the DOM has none.
    std::vector<std::string> withoutPi = expected;
    std::erase(withoutPi, "pi note keep");
    EXPECT_EQ(walked.lines, withoutPi);
}

TEST(SaxReader, WalkOfSubtreeKnowsInheritedNamespaces)
{
    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, "<a1 xmlns='urn:CDs'><a><c>x</c></a></a1>").ok());
    EventLog walked;
    ASSERT_TRUE(WalkSax(document.document_element().first_child(), walked).ok());
    EXPECT_EQ(walked.lines, (std::vector<std::string>{"doc", "<a {urn:CDs}a", "<c {urn:CDs}c", "text x",
                                                      "</c {urn:CDs}c", "</a {urn:CDs}a", "/doc"}));
}

TEST(SaxReader, CopyThroughTheWriterKeepsTexts)
{
    // Parsing into a writer is how a document is re-encoded; the copy must
    // read back with the same texts, including a CDATA end inside CDATA.
    const std::string input = "<r xmlns='urn:CDs' xmlns:p='urn:p'><t><![CDATA[a]]]]><![CDATA[>b & c]]></t>"
                              "<u>x &amp; y</u><p:v xmlns='' p:k='1'/></r>";
    std::string out;
    StringXmlSink sink(out);
    XmlWriter writer(sink, XmlWriter::Options{false});
    ASSERT_TRUE(ParseSax(input, writer).ok());
    ASSERT_TRUE(writer.ok()) << writer.error().describe();
    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, out).ok()) << out;
    EXPECT_EQ(TextOf(document.document_element().child("t")), "a]]>b & c");
    EXPECT_EQ(TextOf(document.document_element().child("u")), "x & y");
    // Declarations travel with the copy.
    EXPECT_EQ(NamespaceUriOf(document.document_element().child("u")), "urn:CDs");
    const pugi::xml_node v = document.document_element().child("p:v");
    EXPECT_EQ(NamespaceUriOf(v), "urn:p");
    EXPECT_EQ(NamespaceUriOf(v.attribute("p:k"), v), "urn:p");
    EXPECT_EQ(std::string(v.attribute("xmlns").value()), "");
    EXPECT_TRUE(v.attribute("xmlns"));
}

struct HostileCase {
    const char* label;
    std::string bytes;
    ErrorCode code;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }


class SaxRefuses : public testing::TestWithParam<HostileCase> {};

TEST_P(SaxRefuses, EndsWithError)
{
    EventLog log;
    const Error error = ParseSax(GetParam().bytes, log);
    EXPECT_EQ(error.code, GetParam().code) << error.describe();
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("xxxxxxxx"), std::string::npos) << "no entity was expanded";
}

std::string Nested(size_t depth)
{
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += "<n>";
    for (size_t i = 0; i < depth; ++i)
        text += "</n>";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SaxRefuses,
    testing::Values(
        HostileCase{"entity_expansion",
                    "<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;\">]><a>&y;&y;</a>",
                    ErrorCode::Unsupported},
        HostileCase{"external_entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
                    ErrorCode::Unsupported},
        HostileCase{"external_subset", "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>", ErrorCode::Unsupported},
        HostileCase{"undeclared_entity", "<a>&nope;</a>", ErrorCode::Corrupt},
        HostileCase{"mismatched", "<a><b></a>", ErrorCode::Corrupt},
        HostileCase{"truncated", "<a><b>", ErrorCode::Corrupt},
        HostileCase{"empty", "", ErrorCode::Corrupt},
        HostileCase{"too_deep", Nested(SAX_MAX_DEPTH + 1), ErrorCode::Unsupported}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.label); });

TEST(SaxReader, HandlerStopsTheParse)
{
    EventLog log;
    log.stopAt = "b";
    const Error error = ParseSax("<a><b/><c/></a>", log);
    EXPECT_EQ(error.code, ErrorCode::Cancelled);
    EXPECT_EQ(log.lines.back(), "<b {}b");

    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, "<a><b/><c/></a>").ok());
    EventLog walked;
    walked.stopAt = "b";
    EXPECT_EQ(WalkSax(document, walked).code, ErrorCode::Cancelled);
    EXPECT_EQ(walked.lines.back(), "<b {}b");
}

// Throws from one kind of event; every event before it is logged.
class ThrowingHandler : public SaxContentHandler {
public:
    explicit ThrowingHandler(std::string event) : m_event(std::move(event)) {}
    bool startElement(std::string_view, std::string_view localName, std::string_view, const SaxAttributes&) override
    {
        Maybe("start");
        events.push_back(std::string(localName));
        return true;
    }
    bool characters(std::string_view) override { return Maybe("text"); }
    bool endElement(std::string_view, std::string_view, std::string_view) override { return Maybe("end"); }
    bool endDocument() override { return Maybe("endDocument"); }
    std::vector<std::string> events;

private:
    bool Maybe(const char* event)
    {
        if (m_event == event)
            throw std::runtime_error(std::string("thrown at ") + event);
        if (m_event == "alloc" && std::string_view(event) == "text")
            throw std::bad_alloc();
        return true;
    }
    std::string m_event;
};

TEST(SaxReader, AHandlerThatThrowsEndsTheParseWithAnError)
{
    // The exception never passes through libxml2: each becomes the parse's
    // error, and parsing works as before afterwards.
    const std::pair<const char*, ErrorCode> cases[] = {
        {"start", ErrorCode::IoError},       {"text", ErrorCode::IoError},
        {"end", ErrorCode::IoError},         {"endDocument", ErrorCode::IoError},
        {"alloc", ErrorCode::OutOfMemory},
    };
    for (const auto& [event, code] : cases) {
        SCOPED_TRACE(event);
        ThrowingHandler handler(event);
        Error error;
        EXPECT_NO_THROW(error = ParseSax("<a>text<b/><c/></a>", handler));
        EXPECT_EQ(error.code, code) << error.describe();
        if (std::string_view(event) == "start") {
            EXPECT_EQ(handler.events, std::vector<std::string>{}) << "nothing after the throw";
        }
        EventLog log;
        EXPECT_TRUE(ParseSax("<a><b/></a>", log).ok());
    }
}

TEST(SaxReader, NestingAtTheLimitIsRead)
{
    EventLog log;
    EXPECT_TRUE(ParseSax(Nested(SAX_MAX_DEPTH), log).ok());
}

TEST(SaxReader, SourceErrorIsIoError)
{
    FunctionXmlSource source([](void*, size_t) -> int64_t { return -1; });
    EventLog log;
    EXPECT_EQ(ParseSax(source, log).code, ErrorCode::IoError);
}

} // namespace
