#include "panes/library/FolderTreeLogic.h"

#include "platform/text/CaseFold.h"

#include <algorithm>

namespace orbica::panes {

void FolderTreeLogic::ShowDisc(const std::string& label, const std::string& categoryName)
{
    m_label = label;
    m_categoryName = categoryName;
    m_tree.ResetWithRoot("[" + categoryName + "]" + label, 0, true);
}

std::vector<std::string> FolderTreeLogic::GetItemNames(const Node* node)
{
    std::vector<std::string> names;
    for (; node && node->parent; node = node->parent)
        names.insert(names.begin(), node->text);
    return names;
}

FolderTreeLogic::Node* FolderTreeLogic::FindOrInsertChild(Node* parent, const std::string& name)
{
    if (!parent)
        return nullptr;
    for (const auto& child : parent->children)
        if (child->text == name)
            return child.get();
    return m_tree.AppendChild(parent, name, FOLDER_IMAGE, 0);
}

FolderTreeLogic::Node* FolderTreeLogic::FindItemByNames(const std::vector<std::string>& names)
{
    Node* node = root();
    for (const std::string& name : names)
        node = FindOrInsertChild(node, name);
    return node;
}

void FolderTreeLogic::AddSubFolders(Node* node, const std::vector<std::string>& names)
{
    if (!node->hasChildren()) {
        m_tree.AppendChildren(node, names, FOLDER_IMAGE, 0);
        return;
    }
    for (const std::string& name : names) // some were made on the way to a deeper folder
        FindOrInsertChild(node, name);
}

void FolderTreeLogic::SyncItem(Node* node, const std::vector<FolderLevelEntry>& level)
{
    if (!node || node->data == 1 || !m_files || !m_files->HasContent())
        return;
    for (const FolderLevelEntry& entry : level) {
        Node* child = FindOrInsertChild(node, entry.name);
        if (child->data == 0)
            AddSubFolders(child, entry.subFolders);
    }
    m_tree.SetData(node, 1);
}

void FolderTreeLogic::OnItemExpanding(Node* node)
{
    if (!node || !node->hasChildren())
        return;
    if (node->data == 0 && m_files) {
        std::vector<std::string> names;
        for (const auto& child : node->children) {
            if (child->data == 0 && m_files->GetSubFolderNames(GetItemNames(child.get()), &names))
                AddSubFolders(child.get(), names);
        }
    }
    m_tree.SetData(node, 1);
    m_tree.SortChildren(node, [](const Node& a, const Node& b) { return text::CompareNoCase(a.text, b.text) < 0; });
}

} // namespace orbica::panes
