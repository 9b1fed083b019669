// The streaming writer: escaping, CDATA splitting and character replacement
// must give XML that an independent parser (libxml2's xmllint and pugixml)
// reads back as the intended text.
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlText.h"
#include "platform/xml/XmlWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace orbica;
using namespace orbica::xml;

namespace {

// The three UTF-8 bytes of U+FFFD, the mark that the expectations below place wherever the writer
// has to replace something.
const std::string FFFD = "\xEF\xBF\xBD";

// Wraps one typed element in a root r and returns the whole document. The result of each call is
// ignored because a failed writer stays failed, so the check on endDocument covers them all.
std::string WriteOne(std::string_view text, XmlValueType type = XmlValueType::String)
{
    std::string out;
    StringXmlSink sink(out);
    XmlWriter writer(sink);
    writer.startDocument();
    writer.startElement("r");
    writer.typedElement("t", text, type);
    writer.endElement("r");
    // Must be EXPECT: the ASSERT macros of GoogleTest return without a value and do not compile in
    // a function that returns a string.
    EXPECT_TRUE(writer.endDocument()) << writer.error().describe();
    return out;
}

// The text of <t> as pugixml reads the document.
std::string ReadBack(const std::string& xml)
{
    pugi::xml_document document;
    const Error error = ParseXml(document, xml);
    EXPECT_TRUE(error.ok()) << error.describe() << "\n" << xml;
    return TextOf(document.document_element().child("t"));
}

// xmllint is the independent reader; its --noout exit code tells well-formedness.
bool XmllintAccepts(const std::string& xml)
{
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        return true; // checked by pugixml alone
    char path[] = "/tmp/orbica-xml-XXXXXX";
    // mkstemp fills in the X letters in place, so path has to be a writable array. It also creates
    // the file, and the descriptor can be closed at once because the file is reopened by name.
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    close(fd);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(path, std::ios::binary) << xml;
    const int status = std::system((std::string("xmllint --noout ") + path + " 2>/dev/null").c_str());
    std::remove(path);
    return status == 0;
}

struct TextCase {
    const char* label;
    // A std::string and not a char pointer, so that a case can hold a NUL byte, as "nul" does with
    // its explicit length of 3.
    std::string text;
    std::string expected; // what a reader gets back
    bool cdata;           // written as CDATA
};

// GoogleTest finds this overload by argument type and prints the label in place of the raw bytes
// of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }


class WriterTextRoundTrip : public testing::TestWithParam<TextCase> {};

TEST_P(WriterTextRoundTrip, ReadsBackAsIntended)
{
    const TextCase& c = GetParam();
    const std::string xml = WriteOne(c.text);
    // Checks both directions: CDATA missing where markup needs it, and CDATA used where plain text
    // would do.
    EXPECT_EQ(xml.find("<![CDATA[") != std::string::npos, c.cdata) << xml;
    EXPECT_EQ(ReadBack(xml), c.expected) << xml;
    EXPECT_TRUE(XmllintAccepts(xml)) << xml;
}

// Bytes that are not UTF-8 give one U+FFFD each: in "invalid_utf8" the lone C3, the FF, and both
// bytes of the cut E2 82 make four. A well-formed character that XML forbids, such as U+FFFE,
// gives one for its three bytes. A reader turns a literal CR into LF, so CR survives only as a
// character reference, which CDATA does not expand; "cr_in_cdata" therefore needs the section
// interrupted. Literals are split after a hex escape where the next letter would be read as
// another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, WriterTextRoundTrip,
    testing::Values(
        TextCase{"plain", "Abbey Road", "Abbey Road", false},
        TextCase{"ampersand", "Tom & Jerry", "Tom & Jerry", true},
        TextCase{"only_greater", ">", ">", true},
        TextCase{"markup", "<b>bold</b>", "<b>bold</b>", true},
        TextCase{"cdata_end_alone", "x]]>y", "x]]>y", true},
        TextCase{"cdata_end_twice", "]]>]]>&", "]]>]]>&", true},
        TextCase{"brackets_run", "a]]]>b", "a]]]>b", true},
        TextCase{"control_chars", std::string("a\x01" "b\x1F" "c\x7F"), "a" + FFFD + "b" + FFFD + "c\x7F", false},
        TextCase{"nul", std::string("a\0b", 3), "a" + FFFD + "b", false},
        TextCase{"control_in_cdata", std::string("&\x02"), "&" + FFFD, true},
        TextCase{"invalid_utf8", "\xC3(\xFF\xE2\x82", FFFD + "(" + FFFD + FFFD + FFFD, false},
        TextCase{"surrogate_bytes", "\xED\xA0\x80", FFFD + FFFD + FFFD, false},
        TextCase{"noncharacters", "\xEF\xBF\xBE\xEF\xBF\xBF", FFFD + FFFD, false},
        TextCase{"utf8_kept", "Bj\xC3\xB6rk \xF0\x9F\x8E\xB5", "Bj\xC3\xB6rk \xF0\x9F\x8E\xB5", false},
        TextCase{"line_ends", "a\tb\nc\rd", "a\tb\nc\rd", false},
        TextCase{"cr_in_cdata", "a&\r\nb", "a&\r\nb", true}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.label); });

// The XML layer replaces per byte where the text layer replaces each maximal
// ill-formed subsequence once ("\xE2\x82"): the two must not be mixed up.
TEST(XmlText, SanitizeReplacesEachBadByteAndValidityAgrees)
{
    // In the fifth case the length of 8 keeps the NUL: 01, 00, U+FFFE and a genuine U+FFFD take
    // 1+1+3+3 bytes and give four marks, the last one unchanged. The overlong C0 AF and the
    // surrogate ED A0 80 are ill-formed, so their five bytes give five.
    const struct {
        std::string input;
        std::string sanitized;
    } cases[] = {
        {"plain \xC3\xB6 \xF0\x9F\x8E\xB5", "plain \xC3\xB6 \xF0\x9F\x8E\xB5"},
        {"\xE2\x82", FFFD + FFFD},
        {"a\xF0\x9F\x8E", "a" + FFFD + FFFD + FFFD},
        {"\xC0\xAF\xED\xA0\x80", FFFD + FFFD + FFFD + FFFD + FFFD},
        {std::string("\x01\0\xEF\xBF\xBE\xEF\xBF\xBD", 8), FFFD + FFFD + FFFD + FFFD},
        {"\t\r\n", "\t\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SanitizeXmlText(c.input), c.sanitized) << c.input;
        // A text counts as valid exactly when sanitizing would leave it unchanged, so the two
        // functions must follow the same rules.
        EXPECT_EQ(IsValidXmlText(c.input), c.input == c.sanitized) << c.input;
    }
}

TEST(XmlWriter, TypedElementsCarryTheirDataType)
{
    EXPECT_NE(WriteOne("1024", XmlValueType::Number).find("<t dt:dt=\"number\">1024</t>"), std::string::npos);
    EXPECT_NE(WriteOne("1.5", XmlValueType::Float).find("<t dt:dt=\"float\">1.5</t>"), std::string::npos);
    // Other is still labelled, as string, whereas the default String type gets no dt:dt attribute,
    // as the check on the untyped 1024 shows.
    EXPECT_NE(WriteOne("x", XmlValueType::Other).find("<t dt:dt=\"string\">x</t>"), std::string::npos);
    EXPECT_NE(WriteOne("2004-01-01T00:00:00", XmlValueType::DateTime).find("dt:dt=\"dateTime\""), std::string::npos);
    EXPECT_NE(WriteOne("1024").find("<t>1024</t>"), std::string::npos);
    EXPECT_NE(WriteOne("").find("<t/>"), std::string::npos);
}

TEST(XmlWriter, CdataEndSplitAcrossCalls)
{
    // "]]" and ">" arriving in separate calls must still be split.
    std::string out;
    StringXmlSink sink(out);
    XmlWriter writer(sink);
    writer.startElement("t");
    writer.startCDATA();
    // No single call holds more than one character of the end mark, so the writer has to remember
    // trailing brackets over several calls, not just the previous one.
    writer.characters("a]");
    writer.characters("]");
    writer.characters(">b");
    writer.endCDATA();
    writer.endElement("t");
    ASSERT_TRUE(writer.endDocument());
    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, out).ok()) << out;
    // pugixml keeps the pieces of a split section as separate nodes, so TextOf has to join them to
    // give the text back.
    EXPECT_EQ(TextOf(document.document_element()), "a]]>b");
}

TEST(XmlWriter, AttributeValuesRoundTrip)
{
    // A reader turns a literal tab, LF or CR in an attribute value into a blank, so these come
    // back only if written as character references.
    const std::string value = "say \"hi\" & <go>\t'now'\nor\rlater";
    std::string out;
    StringXmlSink sink(out);
    XmlWriter writer(sink);
    writer.startElement("r");
    writer.attribute("v", value);
    // Lies beyond the 32-bit range, so a narrowing on the way to text would show.
    writer.attribute("n", int64_t{-9000000000});
    writer.endElement("r");
    ASSERT_TRUE(writer.endDocument());
    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, out).ok()) << out;
    EXPECT_EQ(std::string(document.document_element().attribute("v").value()), value);
    EXPECT_EQ(std::string(document.document_element().attribute("n").value()), "-9000000000");
    EXPECT_TRUE(XmllintAccepts(out));
}

TEST(XmlWriter, OutputShape)
{
    std::string out;
    StringXmlSink sink(out);
    XmlWriter writer(sink);
    SaxAttributeList attributes;
    attributes.addAttribute("xmlns", "urn:CDs");
    attributes.addAttribute("i", "3");
    writer.startDocument();
    writer.startElement("a1", attributes);
    writer.typedElement("c", "x");
    writer.startElement("e");
    writer.endElement("e");
    writer.endElement("a1");
    ASSERT_TRUE(writer.endDocument());
    // Compares every byte: no line break after the declaration, no indentation, attributes in the
    // order they were added, and an empty element collapsed even when started and ended by
    // separate calls.
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1 xmlns=\"urn:CDs\" i=\"3\"><c>x</c><e/></a1>");
    EXPECT_EQ(writer.bytesWritten(), out.size());
}

// A whole element gives the bytes of its start, text and end written one by
// one: behind an open start tag with attributes, under a pending namespace
// declaration, inside a CDATA section split at "]]>", and empty.
TEST(XmlWriter, TypedElementMatchesTheLongForm)
{
    const std::string texts[] = {"", "plain", "a]]>b&", "cr\rhere", "\xFF" "bad", "x<y"};
    auto write = [&](bool whole) {
        std::string out;
        StringXmlSink sink(out);
        XmlWriter writer(sink);
        writer.startElement("r");
        writer.attribute("k", "v");
        for (const std::string& text : texts) {
            // The mapping is announced before its element starts and comes out on the next start
            // tag, here that of the last t.
            if (text == "x<y")
                writer.startPrefixMapping("p", "urn:p");
            if (whole) {
                writer.typedElement("t", text);
            } else {
                writer.startElement("t");
                writer.text(text);
                writer.endElement("t");
            }
        }
        writer.endElement("r");
        EXPECT_TRUE(writer.endDocument()) << writer.error().describe();
        return out;
    };
    const std::string whole = write(true);
    // Equality alone would also hold if both forms were wrong in the same way, so the two searches
    // below pin actual output.
    EXPECT_EQ(whole, write(false));
    EXPECT_NE(whole.find("<r k=\"v\"><t/><t>plain</t>"), std::string::npos) << whole;
    EXPECT_NE(whole.find("<t xmlns:p=\"urn:p\">"), std::string::npos) << whole;
}

// Misuse never yields malformed output: the writer fails and stays failed.
struct MisuseCase {
    const char* label;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*run)(XmlWriter&);
};

void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.label; }


class WriterMisuse : public testing::TestWithParam<MisuseCase> {};

TEST_P(WriterMisuse, FailsAndStopsWriting)
{
    std::string out;
    StringXmlSink sink(out);
    XmlWriter writer(sink);
    GetParam().run(writer);
    EXPECT_FALSE(writer.ok());
    EXPECT_EQ(writer.error().code, ErrorCode::InvalidArgument);
    // Taken after the misuse, because the calls before it may have written legitimately; only
    // growth from here on counts.
    const size_t before = writer.bytesWritten();
    EXPECT_FALSE(writer.typedElement("later", "x"));
    EXPECT_EQ(writer.bytesWritten(), before);
    // Pushes out whatever is still buffered, so that a "later" element held back in the writer
    // would be seen too.
    writer.flush();
    EXPECT_EQ(out.find("later"), std::string::npos);
}

// The calls before the last one in a case set up a valid state, and the last one breaks it. Data
// holding the end mark of a processing instruction is refused because XML has no way to escape it
// there, unlike text, where CDATA can be split. XML reserves the target "xml" in any mix of case.
INSTANTIATE_TEST_SUITE_P(
    Calls, WriterMisuse,
    testing::Values(
        MisuseCase{"bad_element_name", [](XmlWriter& w) { w.startElement("a b"); }},
        MisuseCase{"name_with_markup", [](XmlWriter& w) { w.startElement("x><y"); }},
        MisuseCase{"empty_name", [](XmlWriter& w) { w.startElement(""); }},
        MisuseCase{"bad_whole_element_name", [](XmlWriter& w) { w.startElement("r"); w.typedElement("a b", "x"); }},
        MisuseCase{"bad_attribute_name", [](XmlWriter& w) { w.startElement("r"); w.attribute("1x", "v"); }},
        MisuseCase{"attribute_after_content",
                   [](XmlWriter& w) { w.startElement("r"); w.characters("x"); w.attribute("a", "v"); }},
        MisuseCase{"duplicate_attribute",
                   [](XmlWriter& w) { w.startElement("r"); w.attribute("a", "1"); w.attribute("a", "2"); }},
        MisuseCase{"mismatched_end", [](XmlWriter& w) { w.startElement("r"); w.endElement("s"); }},
        MisuseCase{"end_without_start", [](XmlWriter& w) { w.endElement("r"); }},
        MisuseCase{"second_root", [](XmlWriter& w) { w.startElement("r"); w.endElement("r"); w.startElement("s"); }},
        MisuseCase{"text_outside_root", [](XmlWriter& w) { w.characters("loose"); }},
        MisuseCase{"unclosed_at_end", [](XmlWriter& w) { w.startElement("r"); w.endDocument(); }},
        MisuseCase{"element_inside_cdata", [](XmlWriter& w) { w.startElement("r"); w.startCDATA(); w.startElement("s"); }},
        MisuseCase{"pi_end_in_data", [](XmlWriter& w) { w.processingInstruction("p", "a?>b"); }},
        MisuseCase{"pi_target_xml", [](XmlWriter& w) { w.processingInstruction("XmL", "x"); }}),
    [](const testing::TestParamInfo<MisuseCase>& info) { return std::string(info.param.label); });

TEST(XmlWriter, RefusingSinkIsAnIoErrorAndFlushesInBlocks)
{
    size_t calls = 0;
    size_t largest = 0;
    // Accepts two blocks and refuses the third. The count must then stay at 3, which shows that
    // the writer does not call a sink again after a refusal.
    FunctionXmlSink sink([&](std::string_view bytes) {
        ++calls;
        largest = std::max(largest, bytes.size());
        return calls < 3;
    });
    XmlWriter writer(sink);
    writer.startElement("r");
    const std::string block(1000, 'x');
    // Each element takes 3+1000+4 = 1007 bytes, so the loop offers about a million at most, enough
    // for three flushes only while FLUSH_SIZE stays below a third of that.
    for (int i = 0; i < 1000 && writer.ok(); ++i)
        writer.typedElement("t", block);
    EXPECT_EQ(writer.error().code, ErrorCode::IoError);
    EXPECT_EQ(calls, 3u);
    // A block may overshoot the flush size by the element that crossed it, and 2000 leaves room
    // for one of 1007 bytes.
    EXPECT_LT(largest, XmlWriter::FLUSH_SIZE + 2000);
}

TEST(XmlWriter, CommentsStayComments)
{
    std::string out;
    StringXmlSink sink(out);
    XmlWriter writer(sink);
    writer.startElement("r");
    // XML forbids a double hyphen inside a comment and a hyphen at its end, and this text has
    // both. Only well-formedness is checked, since the comment cannot come back unchanged.
    writer.comment("a--b-");
    writer.endElement("r");
    ASSERT_TRUE(writer.endDocument());
    pugi::xml_document document;
    ASSERT_TRUE(ParseXml(document, out).ok()) << out;
    EXPECT_TRUE(XmllintAccepts(out)) << out;
}

} // namespace
