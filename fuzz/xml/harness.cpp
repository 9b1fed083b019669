// Fuzz harness of the XML layer's readers: the DOM parse, the streaming SAX
// parse and XPath over what was parsed. Beyond "no crash" it checks that
// whatever the layer accepted and wrote out again is XML the layer reads back,
// and that a save of a reparsed save is the same bytes.
#include "platform/xml/SaxReader.h"
#include "platform/xml/XPath.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace orbica::xml;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    pugi::xml_document document;
    if (ParseXml(document, bytes).ok()) {
        for (const char* expression : {"a:a/a:c", "//b[@g]", ".//a:*[a:c = $v]", "*/@*"}) {
            XPathVariables variables;
            variables.set("v", "x");
            SelectNodes(document.document_element(), expression, &variables);
        }
        SaxContentHandler ignore;
        (void)WalkSax(document, ignore);

        std::string saved;
        if (SaveXml(document, saved).ok()) {
            pugi::xml_document again;
            if (!ParseXml(again, saved).ok())
                std::abort(); // the layer wrote XML it cannot read
            std::string savedAgain;
            if (!SaveXml(again, savedAgain).ok() || savedAgain != saved)
                std::abort(); // a save is not stable across a reparse
        }
    }

    std::string copied;
    StringXmlSink sink(copied);
    XmlWriter writer(sink);
    if (ParseSax(bytes, writer).ok() && writer.ok()) {
        pugi::xml_document copy;
        if (!ParseXml(copy, copied).ok())
            std::abort(); // the writer produced XML that does not parse
    }
    return 0;
}
