#include "OrbicaDecomp/ListingDocument.h"

#include "OrbicaDecomp/ArchiveNames.h"
#include "OrbicaDecomp/ListingXml.h"

#include <string_view>
#include <unordered_map>

using orbica::Error;
using orbica::ErrorCode;

namespace {

uint64_t ChildKey(ListingDocument::NodeId parent, ListingDocument::NodeKind kind, std::string_view name)
{
    uint64_t hash = 14695981039346656037ull; // FNV-1a over the name, then parent and kind mixed in
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    hash ^= (static_cast<uint64_t>(parent) << 8) | static_cast<uint64_t>(kind);
    hash *= 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

} // namespace

// Child lookup by (parent, kind, name). Keys are hashes only, so moving the
// node vector never invalidates the index; equal hashes are told apart by
// comparing with the nodes themselves.
struct ListingDocument::Index {
    std::unordered_multimap<uint64_t, NodeId> children;
};

ListingDocument::ListingDocument() : m_index(std::make_unique<Index>()) {}
ListingDocument::~ListingDocument() = default;
ListingDocument::ListingDocument(ListingDocument&&) noexcept = default;
ListingDocument& ListingDocument::operator=(ListingDocument&&) noexcept = default;

void ListingDocument::Clear()
{
    m_nodes.clear();
    if (!m_index)
        m_index = std::make_unique<Index>();
    m_index->children.clear();
}

bool ListingDocument::EnsureRoot()
{
    if (HasRoot())
        return true;
    if (!m_index)
        m_index = std::make_unique<Index>();
    m_nodes.emplace_back();
    return true;
}

size_t ListingDocument::EntryCount() const
{
    size_t count = 0;
    for (const Node& node : m_nodes)
        count += node.kind == NodeKind::Folder || node.kind == NodeKind::File;
    return count;
}

ListingDocument::NodeId ListingDocument::FindChild(NodeId parent, NodeKind kind, std::string_view name) const
{
    if (!m_index || parent >= m_nodes.size())
        return NO_NODE;
    auto [first, last] = m_index->children.equal_range(ChildKey(parent, kind, name));
    NodeId found = NO_NODE;
    for (auto it = first; it != last; ++it) {
        const Node& node = m_nodes[it->second];
        // The earliest match wins, as a walk in document order would find it.
        if (node.parent == parent && node.kind == kind && node.name == name && it->second < found)
            found = it->second;
    }
    return found;
}

ListingDocument::NodeId ListingDocument::AppendEntry(NodeId parent, NodeKind kind, std::string_view name,
                                                     const CExtractInfo& info)
{
    if (parent >= m_nodes.size() || m_nodes.size() >= MAX_NODES)
        return NO_NODE;
    if (kind != NodeKind::Folder && kind != NodeKind::File)
        return NO_NODE;
    const NodeKind parentKind = m_nodes[parent].kind;
    if (parentKind != NodeKind::Root && parentKind != NodeKind::Folder)
        return NO_NODE;

    const NodeId id = static_cast<NodeId>(m_nodes.size());
    Node node;
    node.kind = kind;
    node.parent = parent;
    node.name.assign(name);
    node.size = info.size;
    node.packedSize = info.packedSize;
    node.time = info.time;
    node.comment = info.comment;
    node.crc = info.crc;
    m_nodes.push_back(std::move(node));
    m_nodes[parent].children.push_back(id);
    m_index->children.emplace(ChildKey(parent, kind, name), id);
    return id;
}

ListingDocument::NodeId ListingDocument::AppendText(NodeKind kind, std::string_view text)
{
    if (!HasRoot() || m_nodes.size() >= MAX_NODES)
        return NO_NODE;
    if (kind != NodeKind::ArchivePath && kind != NodeKind::ArchiveComment)
        return NO_NODE;
    const NodeId id = static_cast<NodeId>(m_nodes.size());
    Node node;
    node.kind = kind;
    node.parent = ROOT;
    node.name.assign(text);
    m_nodes.push_back(std::move(node));
    m_nodes[ROOT].children.push_back(id);
    return id;
}

bool ListingDocument::FirstText(NodeKind kind, std::string& out) const
{
    out.clear();
    if (!HasRoot())
        return false;
    for (NodeId child : m_nodes[ROOT].children) {
        if (m_nodes[child].kind == kind) {
            out = m_nodes[child].name;
            return true;
        }
    }
    return false;
}

Error ListingDocument::SaveXml(std::string& out) const
{
    return WriteListingXml(*this, out);
}

Error ListingDocument::LoadXml(std::string_view xml)
{
    Clear();
    Error error = ReadListingXml(xml, *this);
    if (error)
        Clear();
    return error;
}
