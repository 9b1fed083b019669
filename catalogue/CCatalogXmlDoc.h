// One catalogue XML document: the library document of a library, an entry's
// content document, or a library being exported or imported.
//
// The document lives in a pugixml DOM. An instance is in one of three states:
//  1. without document: IsOpen() is false; every operation fails or finds
//     nothing (after Close(), or when the document could not be made);
//  2. with a document but no root: just created, or a load failed; lookups
//     from the root find nothing, operations on nodes handed in still work;
//  3. with a document and a root (the document element).
//
// Element names are indexes into CatalogShortNames. The reading operations
// take a prefix: nullptr for the library document (no namespace), "a:" for
// content documents (namespace "urn:CDs", bound by the XML layer). The writing
// operations take a namespace URI instead: nullptr or "urn:CDs".
//
// Nothing here throws; failures are false, 0, an empty text or an empty node.
//
// Nodes are pugixml handles, not counted references: a handle into this
// document is invalid after Close(), LoadXml(), CreateRoot() and SetRoot()
// (which replace the tree) and after its node was removed or moved away to
// another document (CopyChildText across documents). Keep positions as paths
// of numbers, not as nodes, across such calls.
// The library document of an open library keeps each text in its element
// (orbica::xml::ElementText::InElement), and copies of its nodes carry that
// into other documents: read and change texts through GetChildText,
// SetChildText and the XML layer's text functions, never by looking for a
// text node below the element.
// The class takes no lock: one document is used by one thread at a time.
//
// The operations on the library document's schema (file, lookup, category
// and entry operations, totals) build on these through the public members.
#pragma once

#include "platform/core/Error.h"
#include "platform/xml/XPath.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlBuffer.h"

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CCatalogXmlDoc {
public:
    // Constructs and calls Create(); the object exists even when that failed.
    CCatalogXmlDoc();
    virtual ~CCatalogXmlDoc();
    CCatalogXmlDoc(const CCatalogXmlDoc&) = delete;
    CCatalogXmlDoc& operator=(const CCatalogXmlDoc&) = delete;

    // Makes a new, empty document (state 2). True when there is a document.
    bool Create();
    // Releases root and document (state 1), as the destructor does.
    void Close();
    bool IsOpen() const { return m_document != nullptr; }

    // Replaces the document element by a deep copy of node (which may belong
    // to another document, or to this one). An empty node just removes the
    // root. Nothing happens without a document.
    void SetRoot(const pugi::xml_node& node);
    // Makes a new, empty element named by the index the document element
    // (the empty library document has root "a", index 0). Empty on failure.
    pugi::xml_node CreateRoot(int nameIndex);

    // The document, nullptr in state 1; not to be kept beyond the instance.
    pugi::xml_document* GetDocument() const { return m_document.get(); }
    // The document element, an empty handle when there is none.
    pugi::xml_node GetRoot() const { return m_root; }

    // Replaces the document's content with the parsed bytes and takes the
    // document element as root. On failure the document is empty, the root
    // is empty and the Error tells why. Fails without a document.
    // text tells where the elements' texts go (see orbica::xml::ElementText).
    orbica::Error LoadXml(std::string_view bytes, orbica::xml::ElementText text = orbica::xml::ElementText::Nodes);
    // The same over bytes the document takes over and parses in place.
    orbica::Error LoadXml(orbica::xml::XmlBuffer&& bytes,
                          orbica::xml::ElementText text = orbica::xml::ElementText::Nodes);
    // Takes the document and root of other, which gets this one's: no copy
    // is made. Nodes outside the root (declaration, comments) are dropped, as
    // a SetRoot of other's root would.
    void TakeDocument(CCatalogXmlDoc& other);
    // The document as UTF-8 XML (see orbica::xml::SaveXml).
    orbica::Error SaveXml(std::string& out) const;

    // Attribute of an element. GetAttribute clears out first and is true only
    // when the attribute exists; a node that is not an element gives false.
    static bool GetAttribute(const pugi::xml_node& node, std::string_view name, std::string* out);
    // The attribute read as an unsigned 16-bit number (the "g" numbering):
    // false when missing or not a decimal number from 0 to 65535.
    static bool GetAttributeU16(const pugi::xml_node& node, std::string_view name, uint16_t* out);
    static bool SetAttribute(pugi::xml_node node, std::string_view name, std::string_view value);
    static bool SetAttribute(pugi::xml_node node, std::string_view name, int64_t value);

    // The text of the first child element named prefix + CatalogShortNames
    // [nameIndex] (all its character data, CDATA included). out is emptied
    // first; true when the child exists.
    static bool GetChildText(const pugi::xml_node& node, std::string* out, int nameIndex, const char* prefix);
    // As GetChildText, then blanks, tabs and line ends removed at both ends.
    static bool GetChildTextTrimmed(const pugi::xml_node& node, std::string* out, int nameIndex, const char* prefix);
    // The first child element named by the index (with the prefix as above).
    static pugi::xml_node GetChild(const pugi::xml_node& node, int nameIndex, const char* prefix);

    // Sets the text of the child element named by the index, creating it as
    // the last child when missing (in namespaceUri when given). A text that
    // holds "<", ">" or "&" is stored as exactly one CDATA section, any other
    // as plain text; an existing child keeps its place. False for an empty
    // parent, a parent that is not an element, or a bad index.
    bool SetChildText(pugi::xml_node parent, int nameIndex, std::string_view text, const char* namespaceUri) const;

    // Copies the text of one child element from source to target. When only
    // source has it, the child element is moved to target (out of source).
    // False when source has no such child.
    bool CopyChildText(pugi::xml_node source, pugi::xml_node target, int nameIndex) const;

    // Selects with xpath from start (the root when start is empty); out gets
    // the nodes in document order. 0 without start and root. Variables carry
    // values that must be matched as values.
    int SelectNodes(std::string_view xpath, pugi::xpath_node_set* out, const pugi::xml_node& start = {},
                    const orbica::xml::XPathVariables* variables = nullptr) const;
    // The first node SelectNodes would give, or an empty handle.
    pugi::xml_node SelectSingleNode(std::string_view xpath, const pugi::xml_node& start = {},
                                    const orbica::xml::XPathVariables* variables = nullptr) const;

protected:
    std::unique_ptr<pugi::xml_document> m_document; // nullptr in state 1
    pugi::xml_node m_root;                          // the document element, empty when none
};
