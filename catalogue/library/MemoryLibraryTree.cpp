#include "catalogue/library/MemoryLibraryTree.h"

namespace orbica::library {

MemoryLibraryTree::MemoryLibraryTree(std::string rootText)
{
    m_nodes.emplace_back();
    m_nodes[0].text = std::move(rootText);
}

LibraryTreeSink::Item MemoryLibraryTree::InsertItem(Item parent, int image)
{
    if (!find(parent))
        return 0;
    Node node;
    node.parent = parent;
    node.image = image;
    m_nodes.push_back(std::move(node));
    Item item = m_nodes.size();
    m_nodes[parent - 1].children.push_back(item);
    return item;
}

LibraryTreeSink::Item MemoryLibraryTree::GetParentItem(Item item)
{
    Node* node = find(item);
    return node ? node->parent : 0;
}

void MemoryLibraryTree::SetItemText(Item item, std::string_view text)
{
    if (Node* node = find(item))
        node->text.assign(text);
}

void MemoryLibraryTree::SetItemImage(Item item, int image)
{
    if (Node* node = find(item))
        node->image = image;
}

void MemoryLibraryTree::SetItemData(Item item, uint32_t data)
{
    if (Node* node = find(item))
        node->data = data;
}

} // namespace orbica::library
