// SAX-style reading: a document's events delivered to a SaxContentHandler.
//
// ParseSax streams bytes through libxml2's SAX2 parser, holding only a small
// window of the input: the way to read content documents and listings of any
// size. WalkSax produces the same events from a DOM tree already in memory.
//
// Events: startDocument, then for each element startPrefixMapping for its
// declarations, startElement (namespace URI, local name, qualified name and
// the attributes other than "xmlns" declarations), its content, endElement
// and endPrefixMapping; then endDocument. Character data is delivered with
// references resolved; CDATA content comes between startCDATA and endCDATA.
// ParseSax does not deliver white-space-only text (ParseXml leaves it out of
// a DOM too); WalkSax delivers the text nodes the tree holds.
//
// Reading takes outside bytes: a DOCTYPE is refused before anything of it is
// read (no entity is ever declared or expanded, nothing is loaded from the
// network or the file system), element nesting is capped at MAX_DEPTH, and
// the input at MAX_DOCUMENT_BYTES (XmlDocument.h). A handler that returns
// false ends the parse with ErrorCode::Cancelled; one that throws (or a
// source that throws) ends it with an error too: ParseSax never throws, and
// no exception ever passes through libxml2.
#pragma once

#include "platform/core/Error.h"
#include "platform/xml/SaxContentHandler.h"
#include "platform/xml/XmlStreams.h"

#include <pugixml.hpp>

#include <string_view>

namespace orbica::xml {

inline constexpr size_t SAX_MAX_DEPTH = 256;

Error ParseSax(std::string_view bytes, SaxContentHandler& handler);
Error ParseSax(XmlByteSource& source, SaxContentHandler& handler);

// Events of node: a document gives its whole tree inside startDocument and
// endDocument; an element gives its subtree, also inside startDocument and
// endDocument. Namespace URIs are resolved against the node's ancestors too.
Error WalkSax(const pugi::xml_node& node, SaxContentHandler& handler);

} // namespace orbica::xml
