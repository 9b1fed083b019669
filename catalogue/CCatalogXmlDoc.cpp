// The catalogue document: creation, root, attributes, child texts under the
// CDATA rule, XPath selection.
#include "catalogue/CCatalogXmlDoc.h"

#include "catalogue/CatalogShortNames.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlText.h"

#include <charconv>
#include <new>
#include <utility>

namespace xml = orbica::xml;

namespace {

// The content prefix as callers pass it ("a:").
bool IsContentPrefix(std::string_view prefix)
{
    // The length test comes first and guarantees at least one character, because back() on an
    // empty prefix would be undefined.
    return prefix.size() == xml::CONTENT_PREFIX.size() + 1 && prefix.back() == ':' &&
           prefix.substr(0, prefix.size() - 1) == xml::CONTENT_PREFIX;
}

// Gives the copy of element the default namespace the original had in its own
// tree, when the new place does not already give it.
void KeepDefaultNamespace(const pugi::xml_node& original, pugi::xml_node copy)
{
    // A name with a colon takes its namespace from its prefix, so a default declaration would not
    // affect it. A copy that already carries xmlns brought its own declaration along.
    const std::string_view name = original.name();
    if (name.find(':') != std::string_view::npos || copy.attribute("xmlns"))
        return;
    // The original must still hang in its own tree here, since its namespace may be declared on an
    // ancestor. If it had none and the new place supplies a default, the attribute added is
    // xmlns="", which switches that default off for the copy.
    const std::string_view wanted = xml::NamespaceUriOf(original);
    if (xml::NamespaceUriOf(copy) != wanted)
        copy.append_attribute("xmlns").set_value(std::string(wanted).c_str());
}

} // namespace

CCatalogXmlDoc::CCatalogXmlDoc()
{
    Create();
}

CCatalogXmlDoc::~CCatalogXmlDoc()
{
    Close();
}

bool CCatalogXmlDoc::Create()
{
    // The root handle points into the tree that the reset below frees, so it is cleared first. The
    // nothrow new gives nullptr instead of throwing, which leaves the object in state 1.
    m_root = pugi::xml_node();
    m_document.reset(new (std::nothrow) pugi::xml_document);
    return m_document != nullptr;
}

void CCatalogXmlDoc::Close()
{
    m_root = pugi::xml_node();
    m_document.reset();
}

void CCatalogXmlDoc::SetRoot(const pugi::xml_node& node)
{
    if (!m_document)
        return;
    // A document node cannot be a child of another document, so its document element is copied in
    // its place.
    pugi::xml_node source = node.type() == pugi::node_document ? xml::DocumentElementOf(node) : node;
    pugi::xml_node copy;
    if (source && source.type() == pugi::node_element) {
        // Copy first: node may be the old root or lie inside it.
        copy = m_document->append_copy(source);
        // This has to happen before the loop below, which may free the source along with the old
        // root.
        if (copy)
            KeepDefaultNamespace(source, copy);
    }
    // Removes every top-level element except the new copy; declarations and comments stay. The
    // next sibling is read before the removal because remove_child frees the node. With an empty
    // copy no element survives, so a node that is empty or not an element leaves the document in
    // state 2.
    for (pugi::xml_node child = m_document->first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_element && child != copy)
            m_document->remove_child(child);
        child = next;
    }
    m_root = copy;
}

pugi::xml_node CCatalogXmlDoc::CreateRoot(int nameIndex)
{
    const std::string_view name = CatalogShortName(nameIndex);
    if (!m_document || name.empty())
        return {};
    // Clears out the old document element, so that the one appended next is the only one. The
    // index was checked before this, so a bad index leaves the existing root untouched.
    SetRoot(pugi::xml_node());
    m_root = m_document->append_child(std::string(name).c_str());
    return m_root;
}

orbica::Error CCatalogXmlDoc::LoadXml(std::string_view bytes, orbica::xml::ElementText text)
{
    // Parsing replaces the tree this handle points into. Clearing it up front also means that each
    // error return leaves the root empty.
    m_root = pugi::xml_node();
    if (!m_document)
        return orbica::Error(orbica::ErrorCode::InvalidArgument, "the catalogue document was not created");
    orbica::Error error = xml::ParseXml(*m_document, bytes, text);
    if (error)
        return error;
    m_root = m_document->document_element();
    return {};
}

orbica::Error CCatalogXmlDoc::LoadXml(orbica::xml::XmlBuffer&& bytes, orbica::xml::ElementText text)
{
    m_root = pugi::xml_node();
    if (!m_document)
        return orbica::Error(orbica::ErrorCode::InvalidArgument, "the catalogue document was not created");
    // Once this call is reached, the caller must treat its buffer as moved from, even when parsing
    // fails.
    orbica::Error error = xml::ParseXml(*m_document, std::move(bytes), text);
    if (error)
        return error;
    m_root = m_document->document_element();
    return {};
}

void CCatalogXmlDoc::TakeDocument(CCatalogXmlDoc& other)
{
    // Only the owning pointers change hands and the trees stay where they are on the heap, so both
    // root handles remain valid after the swap.
    std::swap(m_document, other.m_document);
    std::swap(m_root, other.m_root);
    if (!m_document)
        return;
    // Unlike the loop in SetRoot, this drops top-level nodes of any type. If other had a document
    // but no root, nothing is left in it.
    for (pugi::xml_node child = m_document->first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (child != m_root)
            m_document->remove_child(child);
        child = next;
    }
}

orbica::Error CCatalogXmlDoc::SaveXml(std::string& out) const
{
    out.clear();
    if (!m_document)
        return orbica::Error(orbica::ErrorCode::InvalidArgument, "the catalogue document was not created");
    return xml::SaveXml(*m_document, out);
}

bool CCatalogXmlDoc::GetAttribute(const pugi::xml_node& node, std::string_view name, std::string* out)
{
    if (out)
        out->clear();
    if (node.type() != pugi::node_element)
        return false;
    // Compares by hand because name is a view and need not end in a zero byte, which pugixml's
    // lookup by name expects.
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        if (name == attribute.name()) {
            if (out)
                out->assign(attribute.value());
            return true;
        }
    }
    return false;
}

bool CCatalogXmlDoc::GetAttributeU16(const pugi::xml_node& node, std::string_view name, uint16_t* out)
{
    std::string text;
    if (!GetAttribute(node, name, &text))
        return false;
    // Surrounding blanks are allowed, so " 42 " gives 42. Parsing into 32 bits lets 65536 be seen
    // and refused instead of wrapping to 0, a longer number fails through result.ec, and "12x"
    // fails because result.ptr stops before the x. On failure out keeps its old value.
    const std::string_view digits = xml::TrimXmlSpace(text);
    uint32_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size() || value > 0xFFFF)
        return false;
    if (out)
        *out = static_cast<uint16_t>(value);
    return true;
}

bool CCatalogXmlDoc::SetAttribute(pugi::xml_node node, std::string_view name, std::string_view value)
{
    // pugixml does not check names itself, so a bad one would end up in the saved XML and make it
    // unreadable.
    if (node.type() != pugi::node_element || !xml::IsValidXmlName(name))
        return false;
    const std::string key(name);
    pugi::xml_attribute attribute = node.attribute(key.c_str());
    if (!attribute)
        attribute = node.append_attribute(key.c_str());
    return attribute && attribute.set_value(value.data(), value.size());
}

bool CCatalogXmlDoc::SetAttribute(pugi::xml_node node, std::string_view name, int64_t value)
{
    // The view points into a temporary string, which lives until the end of this statement and so
    // outlasts the call.
    return SetAttribute(node, name, std::string_view(std::to_string(value)));
}

pugi::xml_node CCatalogXmlDoc::GetChild(const pugi::xml_node& node, int nameIndex, const char* prefix)
{
    const std::string_view name = CatalogShortName(nameIndex);
    if (name.empty() || !node)
        return {};
    const std::string_view prefixText = prefix ? prefix : "";
    // Content elements are looked up by namespace URI and not by the literal "a:", so the prefix
    // written in the document need not be the one passed in.
    if (IsContentPrefix(prefixText))
        return xml::FindChildElement(node, name, xml::CONTENT_NAMESPACE);
    // Without the content prefix, names are matched as written.
    const std::string wanted = std::string(prefixText) + std::string(name);
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && wanted == child.name())
            return child;
    return {};
}

bool CCatalogXmlDoc::GetChildText(const pugi::xml_node& node, std::string* out, int nameIndex, const char* prefix)
{
    if (out)
        out->clear();
    // An empty node gives an empty child here, so it needs no test of its own. With out as nullptr
    // the call only tells whether the child exists; an existing child without text still counts as
    // found.
    const pugi::xml_node child = GetChild(node, nameIndex, prefix);
    if (!child)
        return false;
    if (out)
        *out = xml::TextOf(child);
    return true;
}

bool CCatalogXmlDoc::GetChildTextTrimmed(const pugi::xml_node& node, std::string* out, int nameIndex,
                                         const char* prefix)
{
    std::string text;
    const bool found = GetChildText(node, &text, nameIndex, prefix);
    // When the child is missing, text is empty, so out is emptied in that case too.
    if (out)
        out->assign(xml::TrimXmlSpace(text));
    return found;
}

bool CCatalogXmlDoc::SetChildText(pugi::xml_node parent, int nameIndex, std::string_view text,
                                  const char* namespaceUri) const
{
    const std::string_view name = CatalogShortName(nameIndex);
    if (!parent || name.empty())
        return false;
    if (parent.type() != pugi::node_element)
        return false;
    const bool asCdata = xml::TextNeedsCdata(text);
    // Building strings can throw bad_alloc, which is turned into false to keep the class's promise
    // that nothing throws.
    try {
        pugi::xml_node child = namespaceUri ? xml::FindChildElement(parent, name, namespaceUri)
                                            : GetChild(parent, nameIndex, nullptr);
        if (!child) {
            // The document is required only for creating a child. An existing child of a node
            // handed in can be changed even in state 1.
            if (!m_document)
                return false;
            child = xml::AppendElement(parent, name, namespaceUri ? namespaceUri : "");
            if (!child)
                return false;
        }
        return xml::SetText(child, text, asCdata);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CCatalogXmlDoc::CopyChildText(pugi::xml_node source, pugi::xml_node target, int nameIndex) const
{
    const pugi::xml_node from = GetChild(source, nameIndex, nullptr);
    if (!from || target.type() != pugi::node_element)
        return false;
    try {
        pugi::xml_node to = GetChild(target, nameIndex, nullptr);
        if (to) {
            // The target keeps its element and the source keeps its child; only the text is
            // carried over. Whether it becomes CDATA is decided anew from the text, not from how
            // the source stored it.
            const std::string text = xml::TextOf(from);
            return xml::SetText(to, text, xml::TextNeedsCdata(text));
        }
        // Only the source has the child: it moves to the target.
        if (from.root() == target.root())
            return static_cast<bool>(target.append_move(from));
        // pugixml cannot move a node between documents, so across trees the child is copied and
        // then removed. Copying first means that a failed copy leaves the source complete.
        if (!target.append_copy(from))
            return false;
        return source.remove_child(from);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int CCatalogXmlDoc::SelectNodes(std::string_view xpath, pugi::xpath_node_set* out, const pugi::xml_node& start,
                                const xml::XPathVariables* variables) const
{
    // Emptied before the early return, so that a caller never reads nodes of an earlier selection
    // after getting 0.
    if (out)
        *out = pugi::xpath_node_set();
    const pugi::xml_node from = start ? start : m_root;
    if (!from)
        return 0;
    pugi::xpath_node_set nodes = xml::SelectNodes(from, xpath, variables);
    // Counted before the move below, which takes the nodes out of this set.
    const int count = static_cast<int>(nodes.size());
    if (out)
        *out = std::move(nodes);
    return count;
}

pugi::xml_node CCatalogXmlDoc::SelectSingleNode(std::string_view xpath, const pugi::xml_node& start,
                                                const xml::XPathVariables* variables) const
{
    // Uses the same fallback as SelectNodes: a start node handed in works without a root, and an
    // empty one means the document element.
    const pugi::xml_node from = start ? start : m_root;
    if (!from)
        return {};
    return xml::SelectSingleNode(from, xpath, variables);
}
