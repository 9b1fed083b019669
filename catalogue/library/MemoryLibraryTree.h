// A library tree held in memory: what the library tree control would show,
// for orbica-tool, tests and benchmarks. Item handles are index + 1.
#pragma once

#include "catalogue/library/LibraryTreeSink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbica::library {

class MemoryLibraryTree final : public LibraryTreeSink {
public:
    struct Node {
        Item parent = 0;           // 0 for the root item
        std::vector<Item> children; // in insertion order
        std::string text;
        int image = 0;
        uint32_t data = 0;
    };

    // A tree with one root item, labelled rootText, image 0.
    explicit MemoryLibraryTree(std::string rootText = {});

    Item GetRootItem() override { return 1; }
    Item InsertItem(Item parent, int image) override;
    Item GetParentItem(Item item) override;
    void SetItemText(Item item, std::string_view text) override;
    void SetItemImage(Item item, int image) override;
    void SetItemData(Item item, uint32_t data) override;

    // The node of a valid item handle.
    const Node& node(Item item) const { return m_nodes[item - 1]; }
    size_t size() const { return m_nodes.size(); }

private:
    Node* find(Item item) { return item >= 1 && item <= m_nodes.size() ? &m_nodes[item - 1] : nullptr; }

    std::vector<Node> m_nodes; // m_nodes[0] is the root item
};

} // namespace orbica::library
