// The listing document: the tree of one archive's folders and files that a
// lister fills and that is stored as XML (see ArchiveNames.h for the element
// names and their order).
//
// Invariants:
//  1. Node 0 is the root "a" whenever HasRoot(); no other node exists without it.
//  2. Every node but the root has a parent that was created before it, so
//     node ids rise from parent to child and a walk by id never loops.
//  3. Every folder and file is in a hash index by (parent, kind, name), so
//     FindChild needs no scan of the children; where a loaded document holds
//     equal names, it finds the first. CExtract::CreateNode never adds a
//     second folder or file of the same name under one parent.
//  4. The number of nodes never exceeds MAX_NODES; AppendEntry refuses more.
//  5. Names and comments are data only: the library never turns them into
//     paths or opens anything by them.
#pragma once

#include "OrbicaDecomp/CExtractInfo.h"
#include "platform/core/Error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ListingDocument {
public:
    using NodeId = uint32_t;
    static constexpr NodeId NO_NODE = 0xFFFFFFFFu;
    static constexpr NodeId ROOT = 0;
    static constexpr size_t MAX_NODES = 4'000'000; // folders, files, comments and paths together
    static constexpr size_t MAX_DEPTH = 128;       // path components kept; deeper ones join the last name

    enum class NodeKind : uint8_t {
        Root,           // "a"
        Folder,         // "d"
        File,           // "e"
        ArchivePath,    // "b", text only
        ArchiveComment, // "c", text only
    };

    struct Node {
        NodeKind kind = NodeKind::Root;
        NodeId parent = NO_NODE;
        std::string name;        // "f" of a folder or file; the text of "b" and "c"
        int64_t size = 0;        // "h"
        int64_t packedSize = -1; // "i"
        int64_t time = 0;        // "g" (its low 32 bits are stored)
        std::string comment;     // "j", not stored when empty
        uint32_t crc = 0;        // "k", not stored when 0
        bool implied = false;    // a folder made up from a member's path, no entry of its own (not stored)
        std::vector<NodeId> children; // in document order
    };

    ListingDocument();
    ~ListingDocument();
    ListingDocument(ListingDocument&&) noexcept;
    ListingDocument& operator=(ListingDocument&&) noexcept;
    ListingDocument(const ListingDocument&) = delete;
    ListingDocument& operator=(const ListingDocument&) = delete;

    // Empties the document: afterwards it has no root.
    void Clear();
    bool HasRoot() const { return !m_nodes.empty(); }
    // Creates the root "a" when there is none. False only when it cannot.
    bool EnsureRoot();

    // Makes room for about count more folders and files at once (a lister
    // that knows its entry count); count is capped at MAX_NODES.
    void ReserveEntries(size_t count);

    size_t NodeCount() const { return m_nodes.size(); }
    // Number of folder and file nodes.
    size_t EntryCount() const;
    // The node of a valid id (id < NodeCount()).
    const Node& GetNode(NodeId id) const { return m_nodes[id]; }

    // The folder (kind Folder) or file (kind File) child of parent named
    // exactly name (case counts); NO_NODE when there is none.
    NodeId FindChild(NodeId parent, NodeKind kind, std::string_view name) const;

    // Appends a folder or file under parent (the root or a folder) with the
    // values of info and the given name; NO_NODE when parent is not a root or
    // folder, kind is not Folder/File, or MAX_NODES is reached. An existing
    // child of the same kind and name is not looked for: callers use FindChild.
    // implied marks a folder made up from a member's path.
    NodeId AppendEntry(NodeId parent, NodeKind kind, std::string_view name, const CExtractInfo& info,
                       bool implied = false);
    // Gives an implied folder the values of its own entry, once; false (and
    // nothing changed) when the node is no implied folder.
    bool FillImpliedFolder(NodeId id, const CExtractInfo& info);

    // Appends an "b" (ArchivePath) or "c" (ArchiveComment) text under the root.
    NodeId AppendText(NodeKind kind, std::string_view text);
    // Text of the first "b" or "c" under the root; false when there is none.
    bool FirstText(NodeKind kind, std::string& out) const;

    // The XML form of a document is ListingXml.h's: it builds on this
    // interface, which knows nothing of XML.

private:
    struct Index;
    std::vector<Node> m_nodes;     // node id -> node; [0] is the root when present
    std::unique_ptr<Index> m_index; // (parent, kind, name) -> id of folder and file nodes
};
