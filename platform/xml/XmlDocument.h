// Parsing and saving DOM documents (pugixml), and namespace lookup on nodes.
//
// The DOM is pugixml's own: pugi::xml_document owns a tree, pugi::xml_node
// is a handle with a harmless empty state. These functions add what the
// program needs around it: a parse that never throws and reports an Error,
// a save through the project's XML writer (so a saved document obeys the
// writer's escaping, CDATA and character rules), and namespace resolution,
// which pugixml leaves to its user.
//
// Parsing takes outside bytes: documents with a DOCTYPE are refused (the
// program's documents never carry one, and refusing it rules out entity
// tricks); the input size is capped by MAX_DOCUMENT_BYTES.
#pragma once

#include "platform/core/Error.h"
#include "platform/xml/XmlBuffer.h"
#include "platform/xml/XmlStreams.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace orbica::xml {

// Largest document ParseXml takes (bytes of input).
inline constexpr uint64_t MAX_DOCUMENT_BYTES = 1ull << 30;

// The namespace of the program's content documents, and the prefix that the
// layer binds to it in XPaths.
inline constexpr std::string_view CONTENT_NAMESPACE = "urn:CDs";
inline constexpr std::string_view CONTENT_PREFIX = "a";

// Where a parse puts the text that an element starts with.
enum class ElementText {
    Nodes,     // in a text node, the element's first child
    InElement, // in the element itself (its value()), one node less per text:
               // for documents of many short texts. Their readers go through
               // TextOf, OwnTextOf, SetText, SaveXml and the DOM SAX walk,
               // which know both forms; the element then has no first child.
};

// Replaces the content of document with the one parsed from bytes (UTF-8, or
// UTF-16/32 with a byte-order mark or declaration). Whitespace-only texts
// between elements are dropped, one that is an element's whole content is
// kept; CDATA sections stay CDATA nodes. On failure
// the document is empty and the Error says where parsing stopped.
Error ParseXml(pugi::xml_document& document, std::string_view bytes, ElementText text = ElementText::Nodes);
// The same, reading the source to its end first.
Error ParseXml(pugi::xml_document& document, XmlByteSource& source);
// The same over bytes the document takes over and parses in place (bytes
// is empty after, whatever the outcome).
Error ParseXml(pugi::xml_document& document, XmlBuffer&& bytes, ElementText text = ElementText::Nodes);

// Writes node (a document or an element subtree) as UTF-8 XML with a
// declaration. Text nodes are written escaped, CDATA nodes as CDATA; invalid
// characters become U+FFFD. Declaration and DOCTYPE nodes of the tree are not
// written (the writer writes its own declaration).
Error SaveXml(const pugi::xml_node& node, XmlByteSink& sink);
Error SaveXml(const pugi::xml_node& node, std::string& out);

// The namespace URI of an element or attribute: its prefix (or, for an
// unprefixed element, the default namespace) resolved through the "xmlns"
// declarations of the node and its ancestors. Empty for no namespace.
// Unprefixed attributes are in no namespace.
std::string_view NamespaceUriOf(const pugi::xml_node& element);
std::string_view NamespaceUriOf(const pugi::xml_attribute& attribute, const pugi::xml_node& owner);

// The document element of the document that node belongs to (empty when
// there is none); for a document node, its own document element.
pugi::xml_node DocumentElementOf(const pugi::xml_node& node);

// The part of a qualified name after its prefix ("e3" of "a:e3").
std::string_view LocalNameOf(std::string_view qName);

// The first child element of parent with that local name in that namespace
// (empty namespaceUri: in no namespace); an empty handle when there is none.
pugi::xml_node FindChildElement(const pugi::xml_node& parent, std::string_view localName,
                                std::string_view namespaceUri);

// Appends a new element named localName in namespaceUri to parent. An
// unprefixed name is used; an "xmlns" declaration is added to the new element
// only when the default namespace in scope at parent differs.
pugi::xml_node AppendElement(pugi::xml_node parent, std::string_view localName, std::string_view namespaceUri);

// The text of an element as the DOM's text property gives it: the
// concatenated character data (text and CDATA) of all descendants.
std::string TextOf(const pugi::xml_node& node);
// The character data of element itself: the text kept in it, then its text
// and CDATA children, not those of the elements below.
std::string OwnTextOf(const pugi::xml_node& element);

// Replaces the content of element with one text node, or with one CDATA node
// when asCdata; an empty text leaves the element empty. A plain text of an
// element that kept its text in itself (ElementText::InElement) stays there.
bool SetText(pugi::xml_node element, std::string_view text, bool asCdata);

} // namespace orbica::xml
