#include "panes/tree/PaneTree.h"

#include <algorithm>

namespace orbica::panes {

int PaneTree::Node::row() const
{
    if (!parent)
        return 0;
    const auto& siblings = parent->children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    return 0;
}

PaneTree::Node* PaneTree::ResetWithRoot(std::string text, int image, bool bold)
{
    if (m_observer)
        m_observer->beginReset();
    m_root = std::make_unique<Node>();
    m_root->text = std::move(text);
    m_root->image = image;
    m_root->bold = bold;
    if (m_observer)
        m_observer->endReset();
    return m_root.get();
}

void PaneTree::Clear()
{
    if (m_observer)
        m_observer->beginReset();
    m_root.reset();
    if (m_observer)
        m_observer->endReset();
}

PaneTree::Node* PaneTree::AppendChild(Node* parent, std::string text, int image, uint32_t data)
{
    if (!parent)
        return nullptr;
    const int row = static_cast<int>(parent->children.size());
    if (m_observer)
        m_observer->beginInsert(parent, row, row);
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->text = std::move(text);
    node->image = image;
    node->data = data;
    Node* added = node.get();
    parent->children.push_back(std::move(node));
    if (m_observer)
        m_observer->endInsert();
    return added;
}

void PaneTree::AppendChildren(Node* parent, const std::vector<std::string>& texts, int image, uint32_t data)
{
    if (!parent || texts.empty())
        return;
    const int first = static_cast<int>(parent->children.size());
    if (m_observer)
        m_observer->beginInsert(parent, first, first + static_cast<int>(texts.size()) - 1);
    for (const std::string& text : texts) {
        auto node = std::make_unique<Node>();
        node->parent = parent;
        node->text = text;
        node->image = image;
        node->data = data;
        parent->children.push_back(std::move(node));
    }
    if (m_observer)
        m_observer->endInsert();
}

void PaneTree::Remove(Node* node)
{
    if (!node || !node->parent)
        return;
    Node* parent = node->parent;
    const int row = node->row();
    if (m_observer)
        m_observer->beginRemove(parent, row, row);
    parent->children.erase(parent->children.begin() + row);
    if (m_observer)
        m_observer->endRemove();
}

void PaneTree::RemoveChildren(Node* node)
{
    if (!node || node->children.empty())
        return;
    if (m_observer)
        m_observer->beginRemove(node, 0, static_cast<int>(node->children.size()) - 1);
    node->children.clear();
    if (m_observer)
        m_observer->endRemove();
}

void PaneTree::SortChildren(Node* node, const std::function<bool(const Node&, const Node&)>& less)
{
    if (!node || node->children.size() < 2)
        return;
    if (m_observer)
        m_observer->beginReorder(node);
    std::stable_sort(node->children.begin(), node->children.end(),
                     [&](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) { return less(*a, *b); });
    if (m_observer)
        m_observer->endReorder(node);
}

void PaneTree::SetText(Node* node, std::string text)
{
    if (!node)
        return;
    node->text = std::move(text);
    if (m_observer)
        m_observer->nodeChanged(node);
}

void PaneTree::SetImage(Node* node, int image)
{
    if (!node)
        return;
    node->image = image;
    if (m_observer)
        m_observer->nodeChanged(node);
}

void PaneTree::SetData(Node* node, uint32_t data)
{
    if (node)
        node->data = data;
}

void PaneTree::SetChildrenPending(Node* node, bool pending)
{
    if (node)
        node->childrenPending = pending;
}

void PaneTree::FillChildren(Node* node)
{
    if (!node || !node->childrenPending)
        return;
    node->childrenPending = false;
    if (!m_filler)
        return;
    // Filled unseen, then shown in one insertion: a view is told of the
    // rows before it can count them.
    Observer* observer = m_observer;
    m_observer = nullptr;
    const size_t before = node->children.size();
    m_filler(node);
    m_observer = observer;
    if (!m_observer || node->children.size() == before)
        return;
    std::vector<std::unique_ptr<Node>> added(std::make_move_iterator(node->children.begin() + static_cast<std::ptrdiff_t>(before)),
                                             std::make_move_iterator(node->children.end()));
    node->children.resize(before);
    m_observer->beginInsert(node, static_cast<int>(before), static_cast<int>(before + added.size()) - 1);
    for (auto& child : added)
        node->children.push_back(std::move(child));
    m_observer->endInsert();
}

bool PaneTree::Contains(const Node* node) const
{
    while (node && node->parent)
        node = node->parent;
    return node && node == m_root.get();
}

} // namespace orbica::panes
