// Element helpers for SAX-written documents.
#include "catalogue/SAXHelpers.h"

#include "platform/xml/XmlText.h"
#include "platform/xml/XmlWriter.h"

#include <charconv>

namespace xml = orbica::xml;

bool SAXStartElement(xml::SaxContentHandler* handler, std::string_view name, const xml::SaxAttributes* attributes)
{
    if (!handler)
        return false;
    static const xml::SaxAttributeList none;
    handler->startElement({}, {}, name, attributes ? *attributes : none);
    return true;
}

bool SAXEndElement(xml::SaxContentHandler* handler, std::string_view name)
{
    if (!handler)
        return false;
    handler->endElement({}, {}, name);
    return true;
}

int SAXWriteTypedElement(xml::SaxContentHandler* handler, std::string_view name, std::string_view text,
                         xml::XmlValueType type)
{
    if (!handler)
        return 1;
    // The writer puts the same bytes in one go, without the attribute list
    // and the element-stack round trip: exports write millions of these.
    if (auto* writer = dynamic_cast<xml::XmlWriter*>(handler)) {
        writer->typedElement(name, text, type);
        return 1;
    }
    xml::SaxAttributeList attributes;
    const std::string_view dataType = xml::DataTypeAttributeValue(type);
    if (!dataType.empty())
        attributes.addAttribute("dt:dt", dataType);
    handler->startElement({}, {}, name, attributes);
    if (!text.empty()) {
        if (xml::TextNeedsCdata(text)) {
            handler->startCDATA();
            handler->characters(text);
            handler->endCDATA();
        } else {
            handler->characters(text);
        }
    }
    handler->endElement({}, {}, name);
    return 1;
}

int SAXWriteTypedElement(xml::SaxContentHandler* handler, std::string_view name, int64_t value,
                         xml::XmlValueType type)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return SAXWriteTypedElement(handler, name, std::string_view(digits, static_cast<size_t>(result.ptr - digits)),
                                type);
}
