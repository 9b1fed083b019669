// A tree of labelled items held in memory: what the library tree and the
// folder tree show. The widgets are views over it (PaneTreeModel); the
// trees' own rules work on it without any widget.
//
// Invariants:
//  1. Every node but the root has a parent and appears exactly once among
//     its parent's children; the root (when there is one) has no parent.
//  2. The observer hears of every change before and after it is made, so a
//     view never reads a half-changed tree.
//  3. A node whose children are still to be made (childrenPending) has none
//     yet; FillChildren makes them once, through the owner's filler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orbica::panes {

class PaneTree {
public:
    struct Node {
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children; // in display order
        std::string text;
        int image = 0;        // index into the tree's icon strip
        uint32_t data = 0;    // the owner's number (category or entry number, loaded flag)
        uint32_t place = 0;   // the owner's second number (the library tree: its place in the document)
        bool bold = false;
        bool childrenPending = false; // it has children that FillChildren has still to make

        // Index among the parent's children; 0 for the root.
        int row() const;
        bool hasChildren() const { return childrenPending || !children.empty(); }
    };

    // What a view is told about changes.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void beginReset() = 0;
        virtual void endReset() = 0;
        virtual void beginInsert(Node* parent, int first, int last) = 0;
        virtual void endInsert() = 0;
        virtual void beginRemove(Node* parent, int first, int last) = 0;
        virtual void endRemove() = 0;
        virtual void beginReorder(Node* parent) = 0;
        virtual void endReorder(Node* parent) = 0;
        virtual void nodeChanged(Node* node) = 0;
    };

    PaneTree() = default;
    PaneTree(const PaneTree&) = delete;
    PaneTree& operator=(const PaneTree&) = delete;

    void SetObserver(Observer* observer) { m_observer = observer; }
    Observer* observer() const { return m_observer; }

    Node* root() const { return m_root.get(); }
    // Replaces the whole tree by a single root item.
    Node* ResetWithRoot(std::string text, int image, bool bold);
    // Removes every item, the root included.
    void Clear();

    // A new last child of parent.
    Node* AppendChild(Node* parent, std::string text, int image, uint32_t data = 0);
    // Appends several children at once (one notice for all).
    void AppendChildren(Node* parent, const std::vector<std::string>& texts, int image, uint32_t data = 0);
    // Removes node and everything below it (not the root).
    void Remove(Node* node);
    // Removes every child of node.
    void RemoveChildren(Node* node);
    // Orders node's children by less (stable; not recursive).
    void SortChildren(Node* node, const std::function<bool(const Node&, const Node&)>& less);

    void SetText(Node* node, std::string text);
    void SetImage(Node* node, int image);
    void SetData(Node* node, uint32_t data);

    // Makes the children of nodes marked as having them (SetChildrenPending)
    // only when they are needed: filler appends them (AppendChild) when
    // FillChildren asks for them.
    using Filler = std::function<void(Node* node)>;
    void SetFiller(Filler filler) { m_filler = std::move(filler); }
    void SetChildrenPending(Node* node, bool pending);
    // The pending children of node made, once; a view hears of them in one
    // notice. Nothing for a node without pending children.
    void FillChildren(Node* node);

    // True when node is the root or lies below it.
    bool Contains(const Node* node) const;

private:
    std::unique_ptr<Node> m_root;
    Observer* m_observer = nullptr;
    Filler m_filler;
};

} // namespace orbica::panes
