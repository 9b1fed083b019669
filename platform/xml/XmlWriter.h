// A streaming XML writer: the program's way to write large documents (content
// documents, exports, report data) without building a DOM.
//
// Output is UTF-8 with an XML declaration, no indentation and no line breaks
// between elements. The writer always produces well-formed XML 1.0:
//  - element texts are escaped ("&", "<", ">"; a carriage return as "&#13;");
//  - attribute values are escaped as well (also '"', tab, line feed);
//  - text given between startCDATA() and endCDATA(), or to cdata(), becomes a
//    CDATA section, split into two sections wherever it holds "]]>";
//  - bytes that are not valid UTF-8 and characters that XML 1.0 does not allow
//    (controls other than tab, line feed and carriage return; U+FFFE, U+FFFF)
//    are written as U+FFFD;
//  - names are checked: a name that XML cannot carry is refused, and so is
//    an attribute given twice on one element.
//
// Invariants:
//  1. After the first failure (a refused name, a misplaced call, a sink that
//     refuses bytes) nothing more is written and error() keeps that failure.
//  2. m_openElements holds the qualified names of the started, not yet ended
//     elements, outermost first.
//  3. m_tagOpen is true between startElement() and the element's first content
//     or its end; attributes are written only then.
//  4. m_buffer holds at most FLUSH_SIZE bytes before it is handed to the sink.
#pragma once

#include "platform/core/Error.h"
#include "platform/xml/SaxContentHandler.h"
#include "platform/xml/XmlStreams.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orbica::xml {

// The type of a typed element; selects its "dt:dt" attribute.
enum class XmlValueType {
    String,   // plain text: no "dt:dt" attribute
    Number,   // "dt:dt" = "number" (integers)
    DateTime, // "dt:dt" = "dateTime"
    Float,    // "dt:dt" = "float"
    Other,    // "dt:dt" = "string"
};

// The "dt:dt" value of a type; empty for XmlValueType::String.
std::string_view DataTypeAttributeValue(XmlValueType type);

// The namespace that a document using "dt:dt" declares as "xmlns:dt".
inline constexpr std::string_view DATATYPES_NAMESPACE = "urn:schemas-microsoft-com:datatypes";

class XmlWriter final : public SaxContentHandler {
public:
    static constexpr size_t FLUSH_SIZE = 64 * 1024;

    struct Options {
        bool declaration = true; // begin with <?xml version="1.0" encoding="UTF-8"?>
    };

    // The sink must outlive the writer. Nothing is written before the first call.
    explicit XmlWriter(XmlByteSink& sink);
    XmlWriter(XmlByteSink& sink, Options options);
    ~XmlWriter() override; // flushes what is buffered

    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    // The content-handler view. Each returns false once the writer has failed.
    // startDocument() writes the declaration (when the options ask for it);
    // endDocument() checks that every element was ended and flushes.
    bool startDocument() override;
    bool endDocument() override;
    // Writes the start tag of qName with the attributes of the list, in order.
    bool startElement(std::string_view namespaceUri, std::string_view localName, std::string_view qName,
                      const SaxAttributes& attributes) override;
    // Ends the innermost open element, which must be qName. An element without
    // content is written as an empty-element tag ("<f/>").
    bool endElement(std::string_view namespaceUri, std::string_view localName, std::string_view qName) override;
    // Escaped text (or CDATA between startCDATA() and endCDATA()).
    bool characters(std::string_view text) override;
    bool ignorableWhitespace(std::string_view text) override;
    bool processingInstruction(std::string_view target, std::string_view data) override;
    // A declaration announced here is written as an "xmlns" attribute on the
    // next start tag (unless that tag's attributes carry it already), so that
    // a parse copied into the writer keeps its namespaces.
    bool startPrefixMapping(std::string_view prefix, std::string_view uri) override;
    bool startCDATA() override;
    bool endCDATA() override;

    // Short forms.
    bool startElement(std::string_view qName);
    bool startElement(std::string_view qName, const SaxAttributes& attributes);
    bool endElement(std::string_view qName);
    // One attribute on the element just started (before any content).
    bool attribute(std::string_view qName, std::string_view value);
    bool attribute(std::string_view qName, int64_t value);
    // A text under the program's rule: as one CDATA section when it holds any
    // of "<", ">" and "&" (split at "]]>"), else as plain text.
    bool text(std::string_view value);
    // The text as CDATA regardless of its content.
    bool cdata(std::string_view value);
    bool comment(std::string_view value);

    // A whole element: start tag (with "dt:dt" chosen by type), text under the
    // rule of text(), end tag. An empty text gives "<name/>" (with the typed
    // attribute when there is one).
    bool typedElement(std::string_view qName, std::string_view value, XmlValueType type = XmlValueType::String);
    bool typedElement(std::string_view qName, int64_t value, XmlValueType type = XmlValueType::Number);

    // Hands the buffer to the sink. False when the writer has failed.
    bool flush();

    bool ok() const { return m_error.ok(); }
    const Error& error() const { return m_error; }
    // Bytes produced so far (buffered ones included).
    uint64_t bytesWritten() const { return m_bytesWritten; }
    // Number of open elements.
    size_t depth() const { return m_openElements.size(); }

private:
    bool fail(ErrorCode code, std::string message);
    bool beginContent();
    void closeStartTag();
    void put(std::string_view bytes);
    void putEscapedText(std::string_view text);
    void putEscapedAttribute(std::string_view text);
    void putCdata(std::string_view text);
    bool maybeFlush();

    XmlByteSink& m_sink;                     // receives the output in blocks
    Options m_options;                       // as given at construction
    std::string m_buffer;                    // output not yet handed to the sink
    std::vector<std::string> m_openElements; // qualified names, outermost first
    std::vector<std::string> m_tagAttributes; // names written on the open start tag
    std::vector<std::pair<std::string, std::string>> m_pendingDeclarations; // "xmlns[:p]" -> URI
    Error m_error;                           // the first failure, Ok while none
    uint64_t m_bytesWritten = 0;             // everything produced so far
    bool m_declarationDone = false;          // declaration written or skipped
    bool m_tagOpen = false;                  // a start tag awaits its ">"
    bool m_inCdata = false;                  // between startCDATA() and endCDATA()
    size_t m_cdataBrackets = 0;              // "]" that ended the CDATA written so far
    bool m_rootDone = false;                 // the document element has ended
};

} // namespace orbica::xml
