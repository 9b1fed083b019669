// The event interface of SAX-style reading and writing.
//
// A reader (ParseSax, WalkSax in SaxReader.h) calls a handler with the events
// of one document in order; the streaming writer (XmlWriter) is itself a
// handler, so the same element helpers serve writing and tests alike.
//
// Every callback returns true to go on. A reader that receives false stops at
// once and reports ErrorCode::Cancelled; the writer never stops on its own
// callbacks' results but keeps its first error (XmlWriter::error()).
//
// Names and texts are UTF-8 and valid only for the duration of the call.
#pragma once

#include "platform/xml/SaxAttributes.h"

#include <string_view>

namespace orbica::xml {

class SaxContentHandler {
public:
    virtual ~SaxContentHandler() = default;

    virtual bool startDocument() { return true; }
    virtual bool endDocument() { return true; }

    // A namespace declaration comes into scope before the element that
    // declares it starts, and leaves it after that element ends. The default
    // namespace has the empty prefix.
    virtual bool startPrefixMapping(std::string_view prefix, std::string_view uri) { return true; }
    virtual bool endPrefixMapping(std::string_view prefix) { return true; }

    // namespaceUri and localName are resolved by readers; writers use only
    // qName (the name as written, "a" or "dt:dt") and accept empty others.
    virtual bool startElement(std::string_view namespaceUri, std::string_view localName, std::string_view qName,
                              const SaxAttributes& attributes)
    {
        return true;
    }
    virtual bool endElement(std::string_view namespaceUri, std::string_view localName, std::string_view qName)
    {
        return true;
    }

    // Character data with references already resolved. Readers deliver the
    // content of a CDATA section through characters() too, between
    // startCDATA() and endCDATA(); one text may arrive in several calls.
    virtual bool characters(std::string_view text) { return true; }
    virtual bool ignorableWhitespace(std::string_view text) { return true; }
    virtual bool processingInstruction(std::string_view target, std::string_view data) { return true; }
    virtual bool skippedEntity(std::string_view name) { return true; }

    // Bounds of a CDATA section. To a writer, the characters in between are
    // written as CDATA (split where the text holds "]]>").
    virtual bool startCDATA() { return true; }
    virtual bool endCDATA() { return true; }
};

} // namespace orbica::xml
