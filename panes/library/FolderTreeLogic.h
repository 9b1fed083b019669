// The folder tree of one entry without its widget: a root "[category]label"
// and the entry's folders, added one level ahead of what was opened, so that
// only the folders on the way are read. Folder names come from the files
// pane (FilesPaneLogic), which knows which content part holds a folder.
//
// Items: the root (bold, image 0) and folders (image FOLDER_IMAGE); an
// item's data is 0 while its sub-folders' own children are not read yet,
// 1 once they are.
#pragma once

#include "panes/files/FilesPaneLogic.h"
#include "panes/tree/PaneTree.h"

#include <string>
#include <vector>

namespace orbica::panes {

class FolderTreeLogic {
public:
    using Node = PaneTree::Node;
    static constexpr int FOLDER_IMAGE = 1;

    PaneTree& tree() { return m_tree; }
    Node* root() const { return m_tree.root(); }

    // The files pane whose folders are shown (not owned; may be null).
    void SetFilesPane(const FilesPaneLogic* files) { m_files = files; }
    const FilesPaneLogic* filesPane() const { return m_files; }

    // A bare root "[" categoryName "]" label.
    void ShowDisc(const std::string& label, const std::string& categoryName);
    const std::string& label() const { return m_label; }
    const std::string& categoryName() const { return m_categoryName; }

    // The names of node and its ancestors below the root, outermost first.
    static std::vector<std::string> GetItemNames(const Node* node);
    // The child of parent whose text is name (case counts); a new folder
    // item when there is none.
    Node* FindOrInsertChild(Node* parent, const std::string& name);
    // The item of the folder named names, made on the way where missing.
    Node* FindItemByNames(const std::vector<std::string>& names);

    // After the files pane listed the folder of node: the sub-folders with
    // their own sub-folders become items (those already there are kept).
    void SyncItem(Node* node, const std::vector<FolderLevelEntry>& level);
    // Before node opens: its children that were not read get their
    // sub-folders; the children are then sorted by name.
    void OnItemExpanding(Node* node);

private:
    void AddSubFolders(Node* node, const std::vector<std::string>& names);

    PaneTree m_tree;
    const FilesPaneLogic* m_files = nullptr;
    std::string m_label;
    std::string m_categoryName;
};

} // namespace orbica::panes
