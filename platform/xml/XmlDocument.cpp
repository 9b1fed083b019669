// Parsing and saving pugixml documents; namespace lookup.
#include "platform/xml/XmlDocument.h"

#include "platform/xml/TreeWalk.h"
#include "platform/xml/XmlWriter.h"

#include <new>
#include <vector>

namespace orbica::xml {

namespace {

constexpr std::string_view XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view XMLNS_NAMESPACE = "http://www.w3.org/2000/xmlns/";
constexpr size_t READ_BLOCK = 64 * 1024;

// Options of every parse: pugixml's defaults (CDATA kept as CDATA nodes,
// references resolved, attribute white space normalised, line ends
// normalised, white-space-only text between elements dropped), the
// white-space-only text that is an element's whole content kept (a name of
// blanks is a name), and the DOCTYPE as a node, so that it can be refused.
constexpr unsigned int PARSE_OPTIONS = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;

unsigned int ParseOptions(ElementText text)
{
    return text == ElementText::InElement ? PARSE_OPTIONS | pugi::parse_embed_pcdata : PARSE_OPTIONS;
}

std::string_view PrefixOf(std::string_view qName)
{
    const size_t colon = qName.find(':');
    return colon == std::string_view::npos ? std::string_view() : qName.substr(0, colon);
}

// The URI bound to prefix ("" for the default namespace) at element.
std::string_view ResolvePrefix(pugi::xml_node element, std::string_view prefix)
{
    if (prefix == "xml")
        return XML_NAMESPACE;
    if (prefix == "xmlns")
        return XMLNS_NAMESPACE;
    for (pugi::xml_node node = element; node && node.type() == pugi::node_element; node = node.parent()) {
        for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            const std::string_view name = attribute.name();
            if (prefix.empty() ? name == "xmlns"
                               : (name.size() == prefix.size() + 6 && name.substr(0, 6) == "xmlns:" &&
                                  name.substr(6) == prefix))
                return attribute.value();
        }
    }
    return {};
}

} // namespace

namespace {

// The checks around every parse: load runs pugixml on the document.
template <typename Load> Error ParseChecked(pugi::xml_document& document, uint64_t size, Load load)
{
    try {
        document.reset();
        if (size > MAX_DOCUMENT_BYTES)
            return Error(ErrorCode::OutOfMemory, "document of " + std::to_string(size) +
                                                     " bytes is larger than the XML layer accepts");
        const pugi::xml_parse_result result = load();
        if (!result) {
            document.reset();
            const ErrorCode code =
                result.status == pugi::status_out_of_memory ? ErrorCode::OutOfMemory : ErrorCode::Corrupt;
            return Error(code, std::string("XML does not parse: ") + result.description(), result.offset);
        }
        for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_doctype) {
                document.reset();
                return Error(ErrorCode::Unsupported, "XML with a document type declaration is not accepted");
            }
        }
        return {};
    } catch (const std::bad_alloc&) {
        document.reset();
        return Error(ErrorCode::OutOfMemory, "out of memory while parsing XML");
    }
}

} // namespace

Error ParseXml(pugi::xml_document& document, std::string_view bytes, ElementText text)
{
    return ParseChecked(document, bytes.size(), [&] {
        return document.load_buffer(bytes.data(), bytes.size(), ParseOptions(text), pugi::encoding_auto);
    });
}

Error ParseXml(pugi::xml_document& document, XmlBuffer&& bytes, ElementText text)
{
    XmlBuffer taken = std::move(bytes);
    return ParseChecked(document, taken.size(), [&] {
        const size_t size = taken.size();
        // pugixml owns the bytes from here on, even when the parse fails.
        return document.load_buffer_inplace_own(taken.release(), size, ParseOptions(text), pugi::encoding_auto);
    });
}

Error ParseXml(pugi::xml_document& document, XmlByteSource& source)
{
    document.reset();
    std::string bytes;
    try {
        std::vector<char> block(READ_BLOCK);
        for (;;) {
            const int64_t count = source.read(block.data(), block.size());
            if (count < 0)
                return Error(ErrorCode::IoError, "reading the XML input failed", static_cast<int64_t>(bytes.size()));
            if (count == 0)
                break;
            if (static_cast<uint64_t>(count) > block.size() ||
                static_cast<uint64_t>(count) > MAX_DOCUMENT_BYTES - bytes.size())
                return Error(ErrorCode::OutOfMemory, "XML input is larger than the XML layer accepts");
            bytes.append(block.data(), static_cast<size_t>(count));
        }
    } catch (const std::bad_alloc&) {
        return Error(ErrorCode::OutOfMemory, "out of memory while reading XML");
    }
    return ParseXml(document, bytes);
}

Error SaveXml(const pugi::xml_node& node, XmlByteSink& sink)
{
    try {
        XmlWriter writer(sink);
        writer.startDocument();
        if (!node)
            return Error(ErrorCode::InvalidArgument, "no node to save");
        const bool topIsElement = node.type() == pugi::node_element;
        auto enter = [&](const pugi::xml_node& current) {
            switch (current.type()) {
            case pugi::node_element:
                writer.startElement(current.name());
                for (pugi::xml_attribute attribute = current.first_attribute(); attribute;
                     attribute = attribute.next_attribute())
                    writer.attribute(attribute.name(), attribute.value());
                if (*current.value()) // the text kept in the element by the parse
                    writer.characters(current.value());
                break;
            case pugi::node_pcdata: writer.characters(current.value()); break;
            case pugi::node_cdata: writer.cdata(current.value()); break;
            case pugi::node_comment: writer.comment(current.value()); break;
            case pugi::node_pi: writer.processingInstruction(current.name(), current.value()); break;
            default: break; // declaration and doctype: the writer writes its own declaration
            }
            return writer.ok();
        };
        auto leave = [&](const pugi::xml_node& element) {
            writer.endElement(element.name());
            return writer.ok();
        };
        detail::WalkSubtree(node, topIsElement ? node : node.first_child(), enter, leave);
        writer.endDocument();
        return writer.error();
    } catch (const std::bad_alloc&) {
        return Error(ErrorCode::OutOfMemory, "out of memory while saving XML");
    }
}

Error SaveXml(const pugi::xml_node& node, std::string& out)
{
    out.clear();
    StringXmlSink sink(out);
    Error error = SaveXml(node, sink);
    if (error)
        out.clear();
    return error;
}

std::string_view NamespaceUriOf(const pugi::xml_node& element)
{
    if (element.type() != pugi::node_element)
        return {};
    return ResolvePrefix(element, PrefixOf(element.name()));
}

std::string_view NamespaceUriOf(const pugi::xml_attribute& attribute, const pugi::xml_node& owner)
{
    const std::string_view name = attribute.name();
    if (name == "xmlns")
        return XMLNS_NAMESPACE;
    const std::string_view prefix = PrefixOf(name);
    if (prefix.empty())
        return {};
    return ResolvePrefix(owner, prefix);
}

pugi::xml_node DocumentElementOf(const pugi::xml_node& node)
{
    for (pugi::xml_node child = node.root().first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return child;
    return {};
}

std::string_view LocalNameOf(std::string_view qName)
{
    const size_t colon = qName.find(':');
    return colon == std::string_view::npos ? qName : qName.substr(colon + 1);
}

pugi::xml_node FindChildElement(const pugi::xml_node& parent, std::string_view localName,
                                std::string_view namespaceUri)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && LocalNameOf(child.name()) == localName &&
            NamespaceUriOf(child) == namespaceUri)
            return child;
    }
    return {};
}

pugi::xml_node AppendElement(pugi::xml_node parent, std::string_view localName, std::string_view namespaceUri)
{
    if (!parent || (parent.type() != pugi::node_element && parent.type() != pugi::node_document))
        return {};
    const std::string name(localName);
    pugi::xml_node element = parent.append_child(name.c_str());
    if (!element)
        return {};
    const std::string_view inherited = parent.type() == pugi::node_element ? ResolvePrefix(parent, {}) : "";
    if (inherited != namespaceUri)
        element.append_attribute("xmlns").set_value(std::string(namespaceUri).c_str());
    return element;
}

namespace {

// The character data a node holds itself: a text or CDATA node's, or the
// text an element kept in itself (empty for other elements).
const char* OwnCharacters(const pugi::xml_node& node)
{
    const pugi::xml_node_type type = node.type();
    return type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_element ? node.value() : "";
}

} // namespace

std::string TextOf(const pugi::xml_node& node)
{
    std::string text = OwnCharacters(node); // all of a text or CDATA node's: it has no children
    pugi::xml_node current = node.first_child();
    while (current) {
        text.append(OwnCharacters(current));
        if (current.type() == pugi::node_element && current.first_child()) {
            current = current.first_child();
            continue;
        }
        while (current && !current.next_sibling()) {
            current = current.parent();
            if (current == node)
                return text;
        }
        if (current)
            current = current.next_sibling();
    }
    return text;
}

std::string OwnTextOf(const pugi::xml_node& element)
{
    std::string text = OwnCharacters(element);
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() != pugi::node_element)
            text.append(OwnCharacters(child));
    return text;
}

bool SetText(pugi::xml_node element, std::string_view text, bool asCdata)
{
    if (element.type() != pugi::node_element)
        return false;
    while (element.first_child())
        element.remove_child(element.first_child());
    // A text the parse kept in the element: replaced there when plain, else
    // cleared, never left beside a new text node (it would be saved twice).
    if (*element.value()) {
        if (!asCdata && !text.empty())
            return element.text().set(text.data(), text.size());
        if (!element.text().set(""))
            return false;
    }
    if (text.empty())
        return true;
    pugi::xml_node child = element.append_child(asCdata ? pugi::node_cdata : pugi::node_pcdata);
    return child && child.set_value(text.data(), text.size());
}

} // namespace orbica::xml
