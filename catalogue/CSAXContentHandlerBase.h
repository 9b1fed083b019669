// Base of the program's SAX content handlers (the library tree loader, the
// export converter, the search).
//
// A handler counts its references: it starts at 0, whoever keeps it calls
// AddRef(), and the last Release() deletes it through the virtual destructor.
// The count is a plain integer: a handler belongs to the one thread that
// parses with it. A handler may also live on the stack or in a unique_ptr
// when nobody calls AddRef().
//
// startDocument, endDocument and putDocumentLocator are answered here with
// success; each derived handler implements the eight other callbacks, and
// those it ignores return true.
#pragma once

#include "platform/xml/SaxContentHandler.h"

#include <cstdint>
#include <string_view>

class CSAXContentHandlerBase : public orbica::xml::SaxContentHandler {
public:
    // The interfaces a caller may ask a handler for.
    enum class Interface {
        Unknown,        // the object itself
        ContentHandler, // SaxContentHandler
        Dispatch,       // scripting access (not offered)
        ErrorHandler,   // error callbacks (not offered)
        LexicalHandler, // comments and DTD callbacks (not offered)
    };

    CSAXContentHandlerBase() = default;
    ~CSAXContentHandlerBase() override = default;
    CSAXContentHandlerBase(const CSAXContentHandlerBase&) = delete;
    CSAXContentHandlerBase& operator=(const CSAXContentHandlerBase&) = delete;

    // Unknown and ContentHandler: *out = this with a new reference, true.
    // Anything else: *out = nullptr, false.
    bool QueryInterface(Interface id, void** out);
    // The count after adding 1.
    uint32_t AddRef();
    // The count after subtracting 1; at 0 the handler deletes itself and 0 is
    // returned (the handler must then have been made with new).
    uint32_t Release();

    // Readers here keep no locator; the call exists for handlers that mirror
    // the full interface.
    virtual bool putDocumentLocator() { return true; }
    bool startDocument() override { return true; }
    bool endDocument() override { return true; }

    bool startPrefixMapping(std::string_view prefix, std::string_view uri) override = 0;
    bool endPrefixMapping(std::string_view prefix) override = 0;
    bool startElement(std::string_view namespaceUri, std::string_view localName, std::string_view qName,
                      const orbica::xml::SaxAttributes& attributes) override = 0;
    bool endElement(std::string_view namespaceUri, std::string_view localName, std::string_view qName) override = 0;
    bool characters(std::string_view text) override = 0;
    bool ignorableWhitespace(std::string_view text) override = 0;
    bool processingInstruction(std::string_view target, std::string_view data) override = 0;
    bool skippedEntity(std::string_view name) override = 0;

private:
    uint32_t m_referenceCount = 0; // references held; not atomic (one thread)
};
