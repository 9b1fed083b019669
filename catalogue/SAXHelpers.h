// Element helpers for documents written through a SAX content handler (the
// XML writer, or any other handler): one element at a time, with the
// program's rule for typed values ("dt:dt") and for CDATA.
//
// The helpers ignore what the handler returns: a writer that fails keeps
// failing and reports its first error itself (XmlWriter::error()).
#pragma once

#include "platform/xml/SaxContentHandler.h"
#include "platform/xml/XmlWriter.h"

#include <cstdint>
#include <string_view>

// startElement of name with empty namespace URI and local name. attributes
// may be nullptr (no attributes). Always true: nothing here throws.
bool SAXStartElement(orbica::xml::SaxContentHandler* handler, std::string_view name,
                     const orbica::xml::SaxAttributes* attributes = nullptr);
bool SAXEndElement(orbica::xml::SaxContentHandler* handler, std::string_view name);

// One complete element: the start tag, carrying "dt:dt" = "number" (Number),
// "dateTime" (DateTime), "float" (Float) or "string" (Other) and no attribute
// for String; then the text, as one CDATA section when it holds "<", ">" or
// "&" (two sections where it also holds "]]>"), plain otherwise; then the end
// tag. The text itself is written unchanged. Returns 1.
int SAXWriteTypedElement(orbica::xml::SaxContentHandler* handler, std::string_view name, std::string_view text,
                         orbica::xml::XmlValueType type);
// The same with an integer written in decimal.
int SAXWriteTypedElement(orbica::xml::SaxContentHandler* handler, std::string_view name, int64_t value,
                         orbica::xml::XmlValueType type = orbica::xml::XmlValueType::Number);
