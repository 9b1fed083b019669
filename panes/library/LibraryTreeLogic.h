// What the library tree knows and decides without a widget: its items built
// from the library document (root, categories, entries in library order),
// the item paths that name them, the current position of a selection, and
// the rules of renaming, moving (cut and paste, drag and drop), deleting and
// adding categories.
//
// Items: the root (image 0, the library title in capitals, bold), categories
// (image 1, data = their number "g") and entries (image 2 and up by media
// type, data = their number). An item's path is the data of its ancestors
// below the root and its own, outermost first.
//
// A rebuild makes the root's children only; an item with categories or
// entries of its own shows as having children (childrenPending), and they
// are read from the document when needed: the tree's FillChildren (a view
// opening the item), and every lookup that goes below it (FindByItemPath,
// FindByPosition, DescribeItems). A large library thus holds items for what
// was opened or looked up, not for each of its entries.
//
// Invariants:
//  1. The marked item and the drop target are kept as item paths, so that a
//     rebuild keeps them (only a completed move clears them).
//  2. A change of the library document is made first; the items follow only
//     when it succeeded.
//  3. An item's place is its index among the items its parent's element
//     gives (document order, before any sorting): the way back to its
//     element when its children are filled.
#pragma once

#include "panes/tree/PaneTree.h"

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/CTreePosition.h"
#include "catalogue/LibraryLock.h"
#include "catalogue/library/CLibraryTreeSAXHandler.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/LibraryTreeSink.h"
#include "platform/core/Error.h"
#include "platform/storage/Storage.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orbica::panes {

class LibraryTreeLogic : public library::LibraryTreeSink {
public:
    using Node = PaneTree::Node;

    static constexpr int ROOT_IMAGE = 0;
    static constexpr int CATEGORY_IMAGE = 1;

    LibraryTreeLogic();
    LibraryTreeLogic(const LibraryTreeLogic&) = delete;
    LibraryTreeLogic& operator=(const LibraryTreeLogic&) = delete;

    // Held while a branch is read from the document (the open library's
    // lock in the program); none by default.
    void SetDocumentLock(LibraryLock* lock) { m_lock = lock; }

    PaneTree& tree() { return m_tree; }
    const PaneTree& tree() const { return m_tree; }
    Node* root() const { return m_tree.root(); }

    // Deletes every item; with a title puts the root (title in capitals,
    // bold); with a document holding a catalogue fills the categories and
    // entries below it, the root's at once, the others when needed (the
    // document must outlive the items, or the next Rebuild). False when
    // there is no catalogue to show (the tree then holds the root alone, or
    // nothing without a title).
    bool Rebuild(const std::string& libraryTitle, const CCatalogXmlDoc* document);
    bool noLibrary() const { return m_noLibrary; }
    // What the last filling Rebuild counted of its document (categories and
    // numbered entries, as CountCategoriesAndDiscs counts them); valid for
    // that document as it was then.
    const library::LibraryTreeCounts& countsOfLastRebuild() const { return m_counts; }

    static bool IsRoot(const Node* node) { return node && !node->parent; }
    static bool IsCategory(const Node* node) { return node && node->parent && node->image == CATEGORY_IMAGE; }
    static bool IsEntry(const Node* node) { return node && node->parent && node->image > CATEGORY_IMAGE; }

    // The item path of node (empty for the root).
    static library::CategoryPath ItemPath(const Node* node);
    // The item that path names, nullptr when a step is missing. The items
    // on the way have their children filled.
    Node* FindByItemPath(const library::CategoryPath& path) const;
    // The item of a category path and entry: the entry (when entry is not 0
    // and exists), else the deepest category found, else the root. Fills
    // as FindByItemPath does.
    Node* FindByPosition(const library::CategoryPath& path, uint16_t entry) const;
    // The position a selection of node stands for.
    static CTreePosition PositionOf(const Node* node);

    // Fills node's children and theirs: what a view shows when node opens,
    // made a level ahead (node's element is read once for all of them).
    void FillWithChildren(Node* node) const;

    // Orders node's children: items with children first, then by text in
    // code-point order.
    void SortChildren(Node* node);

    // Cut: false (nothing marked) for the root.
    bool MarkItemForMove(const Node* node);
    bool IsChildItem(const Node* node) const { return node && node->parent; }
    // An item is marked and it is not node.
    bool CanMoveMarkedItemTo(const Node* node) const;
    bool HasMarkedItem() const { return m_marked.has_value(); }
    const Node* MarkedItem() const { return m_marked ? FindByItemPath(*m_marked) : nullptr; }
    // A drag hovering: the drop target becomes node.
    void SetDropTarget(const Node* node);
    void ClearMarks();

    struct MoveResult {
        enum Outcome { Nothing, Moved, Failed } outcome = Nothing;
        library::CategoryPath targetPath; // the category that received the item
        Error error;
    };
    // Paste or drop onto target (see the class comment for the rules). On
    // success the tree is rebuilt from doc and the root's children sorted;
    // marks are cleared after any attempt that reached the library.
    MoveResult MoveMarkedItem(const Node* target, CCatalogXmlDoc& doc, storage::Storage& storage,
                              const std::string& libraryTitle);

    enum class RenameResult { Renamed, Refused, NotFound };
    // The label "h" of an entry or the name "c" of a category becomes text
    // as given (blanks kept). The root and an empty text are refused. The
    // item's text changes only once the document holds the new text.
    RenameResult Rename(Node* node, const std::string& text, CCatalogXmlDoc& doc);

    struct DeleteResult {
        bool asked = false;   // the user was asked
        bool deleted = false; // element and streams are gone
        Error error;
    };
    // Asks (confirm gets true for a category and the item's text) and on yes
    // deletes the category with everything below it, or the entry, element
    // and streams together. The root is never deleted.
    DeleteResult DeleteItem(const Node* node, CCatalogXmlDoc& doc, storage::Storage& storage,
                            const std::function<bool(bool category, const std::string& text)>& confirm);

    // Adds a category below the category of position (its category path),
    // or reuses one of that name (*existed then true: the document did not
    // change); returns the category's path, or nullopt when there is none.
    static std::optional<library::CategoryPath> NewCategory(CCatalogXmlDoc& doc, const CTreePosition& position,
                                                            const std::string& name, const std::string& description,
                                                            Error* error = nullptr, bool* existed = nullptr);

    // The caret's category (or the caret itself) and its ancestors below
    // the root, joined by separator; libraryText for the root.
    static std::string SelectionPathText(const Node* caret, const std::string& separator,
                                         const std::string& libraryText);

    // "path<TAB>kind<TAB>text" of every item below the root in tree order
    // (path numbers joined by ":", kind "category" or "entry"); every
    // branch is filled for it.
    std::vector<std::string> DescribeItems() const;

    // LibraryTreeSink
    Item GetRootItem() override;
    Item InsertItem(Item parent, int image) override;
    Item GetParentItem(Item item) override;
    void SetItemText(Item item, std::string_view text) override;
    void SetItemImage(Item item, int image) override;
    void SetItemData(Item item, uint32_t data) override;
    void SetItemHasUnloadedChildren(Item item) override;

private:
    using ElementLists = std::unordered_map<const Node*, std::vector<pugi::xml_node>>;
    // The tree's filler: node's children read from its element.
    void FillBranch(Node* node);
    // The element node shows, found again by the places on its way from the
    // root (through m_elements while one operation fills many branches).
    pugi::xml_node ElementOf(const Node* node) const;
    // The lock, when set, held while the guard lives.
    std::unique_lock<LibraryLock> HoldDocument() const;
    // While it lives, the elements below each item reached are read once.
    class ElementListsScope;

    // Filling a branch is no change of what the tree stands for: lookups
    // that fill stay const.
    mutable PaneTree m_tree;
    const CCatalogXmlDoc* m_document = nullptr;        // what the branches are filled from
    LibraryLock* m_lock = nullptr;                     // held while filling
    mutable ElementLists* m_elements = nullptr;        // the item elements below each item, in one operation
    std::optional<library::CategoryPath> m_marked;     // item path of the marked item
    std::optional<library::CategoryPath> m_dropTarget; // item path of the drop target
    bool m_noLibrary = false;
    library::LibraryTreeCounts m_counts;
};

} // namespace orbica::panes
