#include "OrbicaDecomp/ListingXml.h"

#include "OrbicaDecomp/ArchiveNames.h"
#include "OrbicaDecomp/ListingDocument.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlWriter.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

using orbica::Error;
using orbica::ErrorCode;
using Kind = ListingDocument::NodeKind;
using NodeId = ListingDocument::NodeId;

namespace {

const char* Name(ARCHIVE::SimpleXSDName index) { return ARCHIVE::SimpleXSDNames[index]; }

// The element names with their lengths, so that writing them costs no strlen.
std::string_view NameView(ARCHIVE::SimpleXSDName index)
{
    static const std::array<std::string_view, ARCHIVE::SIMPLE_XSD_NAME_COUNT> views = [] {
        std::array<std::string_view, ARCHIVE::SIMPLE_XSD_NAME_COUNT> names;
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = ARCHIVE::SimpleXSDNames[i];
        return names;
    }();
    return views[index];
}

std::string_view ElementName(Kind kind)
{
    switch (kind) {
    case Kind::Root: return NameView(ARCHIVE::NAME_ROOT);
    case Kind::Folder: return NameView(ARCHIVE::NAME_FOLDER);
    case Kind::File: return NameView(ARCHIVE::NAME_FILE);
    case Kind::ArchivePath: return NameView(ARCHIVE::NAME_ARCHIVE_PATH);
    case Kind::ArchiveComment: return NameView(ARCHIVE::NAME_ARCHIVE_COMMENT);
    }
    return NameView(ARCHIVE::NAME_RESERVED);
}

// <name>text</name>; the writer stores a text holding "<", ">" or "&" as
// CDATA and replaces characters XML cannot carry.
void TextElement(orbica::xml::XmlWriter& writer, std::string_view name, std::string_view text)
{
    writer.typedElement(name, text, orbica::xml::XmlValueType::String);
}

// Decimal, as std::to_string writes it, without building a string.
void DecimalElement(orbica::xml::XmlWriter& writer, std::string_view name, int64_t value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    TextElement(writer, name, std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

// Upper-case hexadecimal without leading zeros.
void HexElement(orbica::xml::XmlWriter& writer, std::string_view name, uint32_t value)
{
    char buffer[16];
    char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    for (char* c = buffer; c != end; ++c)
        if (*c >= 'a')
            *c = static_cast<char>(*c - 'a' + 'A');
    TextElement(writer, name, std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

// The children of a folder or file element, in their fixed order.
void EntryChildren(orbica::xml::XmlWriter& writer, const ListingDocument::Node& node)
{
    TextElement(writer, NameView(ARCHIVE::NAME_ENTRY_NAME), node.name);
    DecimalElement(writer, NameView(ARCHIVE::NAME_SIZE), node.size);
    DecimalElement(writer, NameView(ARCHIVE::NAME_PACKED_SIZE), node.packedSize);
    HexElement(writer, NameView(ARCHIVE::NAME_TIME), static_cast<uint32_t>(static_cast<uint64_t>(node.time)));
    if (!node.comment.empty())
        TextElement(writer, NameView(ARCHIVE::NAME_ENTRY_COMMENT), node.comment);
    if (node.crc != 0)
        HexElement(writer, NameView(ARCHIVE::NAME_CRC), node.crc);
}

} // namespace

Error WriteListingXml(const ListingDocument& document, std::string& out)
{
    if (!document.HasRoot())
        return Error(ErrorCode::InvalidArgument, "the listing has no root element");
    // About what one entry takes with short names, so that a large listing
    // is not copied each time the text doubles.
    constexpr size_t BYTES_PER_NODE = 64;
    out.reserve(out.size() + document.NodeCount() * BYTES_PER_NODE);
    orbica::xml::StringXmlSink sink(out);
    orbica::xml::XmlWriter writer(sink);
    writer.startDocument();
    writer.startElement(NameView(ARCHIVE::NAME_ROOT));

    // Depth-first walk with an explicit stack, so that depth costs no native stack.
    struct Frame {
        NodeId id;
        size_t nextChild;
    };
    std::vector<Frame> stack;
    stack.push_back({ListingDocument::ROOT, 0});
    while (!stack.empty() && writer.ok()) {
        Frame& frame = stack.back();
        const ListingDocument::Node& node = document.GetNode(frame.id);
        if (frame.nextChild == node.children.size()) {
            writer.endElement(ElementName(node.kind));
            stack.pop_back();
            continue;
        }
        const NodeId childId = node.children[frame.nextChild++];
        const ListingDocument::Node& child = document.GetNode(childId);
        if (child.kind == Kind::ArchivePath || child.kind == Kind::ArchiveComment) {
            TextElement(writer, ElementName(child.kind), child.name);
            continue;
        }
        writer.startElement(ElementName(child.kind));
        EntryChildren(writer, child);
        stack.push_back({childId, 0}); // frame is not used after this point
    }
    writer.endDocument();
    return writer.error();
}

namespace {

int64_t ParseDecimal(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }
uint32_t ParseHex(const std::string& text) { return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 16)); }

// All the character data of the child: the writer splits a text into
// several CDATA sections and references (around "]]>" and carriage
// returns), and pugixml's text() would give only the first of them.
std::string ChildText(const pugi::xml_node& element, ARCHIVE::SimpleXSDName name)
{
    return orbica::xml::TextOf(element.child(Name(name)));
}

Error FillListingDocument(std::string_view xml, ListingDocument& document)
{
    pugi::xml_document dom;
    if (Error parsed = orbica::xml::ParseXml(dom, xml))
        return parsed;
    const pugi::xml_node root = dom.document_element();
    if (!root || std::strcmp(root.name(), Name(ARCHIVE::NAME_ROOT)) != 0)
        return Error(ErrorCode::NotThisFormat, "listing XML has no root element \"a\"");
    document.EnsureRoot();

    struct Frame {
        pugi::xml_node element; // element whose children are read next
        pugi::xml_node next;    // next child to read
        NodeId id;              // its node in the document
    };
    std::vector<Frame> stack;
    stack.push_back({root, root.first_child(), ListingDocument::ROOT});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const pugi::xml_node element = frame.next;
        if (!element) {
            stack.pop_back();
            continue;
        }
        frame.next = element.next_sibling();
        if (element.type() != pugi::node_element)
            continue;
        const char* name = element.name();
        const NodeId parent = frame.id;
        if (parent == ListingDocument::ROOT && std::strcmp(name, Name(ARCHIVE::NAME_ARCHIVE_PATH)) == 0) {
            if (document.AppendText(Kind::ArchivePath, orbica::xml::TextOf(element)) == ListingDocument::NO_NODE)
                return Error(ErrorCode::OutOfMemory, "listing holds too many nodes");
            continue;
        }
        if (parent == ListingDocument::ROOT && std::strcmp(name, Name(ARCHIVE::NAME_ARCHIVE_COMMENT)) == 0) {
            if (document.AppendText(Kind::ArchiveComment, orbica::xml::TextOf(element)) == ListingDocument::NO_NODE)
                return Error(ErrorCode::OutOfMemory, "listing holds too many nodes");
            continue;
        }
        const bool folder = std::strcmp(name, Name(ARCHIVE::NAME_FOLDER)) == 0;
        if (!folder && std::strcmp(name, Name(ARCHIVE::NAME_FILE)) != 0)
            continue;
        CExtractInfo info;
        info.size = ParseDecimal(ChildText(element, ARCHIVE::NAME_SIZE));
        const pugi::xml_node packed = element.child(Name(ARCHIVE::NAME_PACKED_SIZE));
        info.packedSize = packed ? ParseDecimal(orbica::xml::TextOf(packed)) : -1;
        info.time = ParseHex(ChildText(element, ARCHIVE::NAME_TIME));
        info.comment = ChildText(element, ARCHIVE::NAME_ENTRY_COMMENT);
        info.crc = ParseHex(ChildText(element, ARCHIVE::NAME_CRC));
        const NodeId id = document.AppendEntry(parent, folder ? Kind::Folder : Kind::File,
                                               ChildText(element, ARCHIVE::NAME_ENTRY_NAME), info);
        if (id == ListingDocument::NO_NODE)
            return Error(ErrorCode::OutOfMemory, "listing holds too many nodes");
        if (folder) {
            if (stack.size() > ListingDocument::MAX_DEPTH + 1)
                return Error(ErrorCode::Corrupt, "listing folders nest too deep");
            stack.push_back({element, element.first_child(), id});
        }
    }
    return Error();
}

} // namespace

Error ReadListingXml(std::string_view xml, ListingDocument& document)
{
    document.Clear();
    Error error = FillListingDocument(xml, document);
    if (error)
        document.Clear();
    return error;
}
