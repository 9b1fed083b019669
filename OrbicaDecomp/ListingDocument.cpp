#include "OrbicaDecomp/ListingDocument.h"

#include "OrbicaDecomp/ArchiveNames.h"

#include <algorithm>
#include <string_view>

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

// Child lookup by (parent, kind, name): an open-addressing table of
// (key hash, node id) with linear probing. Keys are hashes only, so moving
// the node vector never invalidates the index; equal hashes are told apart
// by comparing with the nodes themselves.
struct ListingDocument::Index {
    struct Slot {
        uint64_t key = 0;
        NodeId id = NO_NODE; // NO_NODE: empty
    };
    std::vector<Slot> slots; // size is 0 or a power of two, at most half full
    size_t used = 0;

    void clear()
    {
        slots.clear();
        used = 0;
    }
    void insert(uint64_t key, NodeId id)
    {
        if ((used + 1) * 2 > slots.size())
            grow();
        size_t at = key & (slots.size() - 1);
        while (slots[at].id != NO_NODE)
            at = (at + 1) & (slots.size() - 1);
        slots[at] = {key, id};
        ++used;
    }
    void grow() { rehash(slots.empty() ? 1024 : slots.size() * 2); }
    // Room for count keys without a further rehash.
    void reserve(size_t count)
    {
        size_t size = slots.empty() ? 1024 : slots.size();
        while (size / 2 < count)
            size *= 2;
        if (size > slots.size())
            rehash(size);
    }
    void rehash(size_t size)
    {
        std::vector<Slot> old = std::move(slots);
        slots.assign(size, Slot());
        used = 0;
        for (const Slot& slot : old) {
            if (slot.id != NO_NODE)
                insert(slot.key, slot.id);
        }
    }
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
    m_index->clear();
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

void ListingDocument::ReserveEntries(size_t count)
{
    const size_t total = m_nodes.size() + std::min(count, MAX_NODES - std::min(m_nodes.size(), MAX_NODES));
    if (!m_index)
        m_index = std::make_unique<Index>();
    m_nodes.reserve(total);
    m_index->reserve(total);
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
    const std::vector<Index::Slot>& slots = m_index->slots;
    if (slots.empty())
        return NO_NODE;
    const uint64_t key = ChildKey(parent, kind, name);
    NodeId found = NO_NODE;
    for (size_t at = key & (slots.size() - 1); slots[at].id != NO_NODE; at = (at + 1) & (slots.size() - 1)) {
        if (slots[at].key != key)
            continue;
        const Node& node = m_nodes[slots[at].id];
        // The earliest match wins, as a walk in document order would find it.
        if (node.parent == parent && node.kind == kind && node.name == name && slots[at].id < found)
            found = slots[at].id;
    }
    return found;
}

bool ListingDocument::FillImpliedFolder(NodeId id, const CExtractInfo& info)
{
    if (id >= m_nodes.size() || m_nodes[id].kind != NodeKind::Folder || !m_nodes[id].implied)
        return false;
    Node& node = m_nodes[id];
    node.size = info.size;
    node.packedSize = info.packedSize;
    node.time = info.time;
    node.comment = info.comment;
    node.crc = info.crc;
    node.implied = false;
    return true;
}

ListingDocument::NodeId ListingDocument::AppendEntry(NodeId parent, NodeKind kind, std::string_view name,
                                                     const CExtractInfo& info, bool implied)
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
    node.implied = implied && kind == NodeKind::Folder;
    m_nodes.push_back(std::move(node));
    m_nodes[parent].children.push_back(id);
    m_index->insert(ChildKey(parent, kind, name), id);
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
