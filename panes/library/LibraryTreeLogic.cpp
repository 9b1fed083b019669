#include "panes/library/LibraryTreeLogic.h"

#include "catalogue/library/CLibraryTreeSAXHandler.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/text/CaseFold.h"

#include <algorithm>
#include <mutex>

namespace orbica::panes {

namespace {

PaneTree::Node* AsNode(library::LibraryTreeSink::Item item) { return reinterpret_cast<PaneTree::Node*>(item); }
library::LibraryTreeSink::Item AsItem(PaneTree::Node* node) { return reinterpret_cast<library::LibraryTreeSink::Item>(node); }

PaneTree::Node* ChildWithData(const PaneTree::Node* parent, uint16_t data, bool entriesOnly)
{
    for (const auto& child : parent->children)
        if (static_cast<uint16_t>(child->data) == data && (!entriesOnly || child->image > LibraryTreeLogic::CATEGORY_IMAGE))
            return child.get();
    return nullptr;
}

} // namespace

LibraryTreeLogic::LibraryTreeLogic()
{
    m_tree.SetFiller([this](Node* node) { FillBranch(node); });
}

bool LibraryTreeLogic::Rebuild(const std::string& libraryTitle, const CCatalogXmlDoc* document)
{
    // One reset around the whole fill: the view reads the finished tree.
    PaneTree::Observer* observer = m_tree.observer();
    m_tree.SetObserver(nullptr);
    if (observer)
        observer->beginReset();
    if (libraryTitle.empty())
        m_tree.Clear();
    else
        m_tree.ResetWithRoot(text::ToUpper(libraryTitle), ROOT_IMAGE, true);
    m_noLibrary = !document || !document->IsOpen() || !document->GetRoot();
    bool filled = !m_noLibrary;
    m_counts = {};
    m_document = filled ? document : nullptr;
    if (filled && root())
        filled = library::LoadLibraryTree(*document, *this, &m_counts, 1).ok();
    m_tree.SetObserver(observer);
    if (observer)
        observer->endReset();
    return filled;
}

library::CategoryPath LibraryTreeLogic::ItemPath(const Node* node)
{
    library::CategoryPath path;
    for (; node && node->parent; node = node->parent)
        path.insert(path.begin(), static_cast<uint16_t>(node->data));
    return path;
}

LibraryTreeLogic::Node* LibraryTreeLogic::FindByItemPath(const library::CategoryPath& path) const
{
    Node* node = root();
    for (uint16_t number : path) {
        if (!node)
            return nullptr;
        m_tree.FillChildren(node);
        node = ChildWithData(node, number, false);
    }
    return node;
}

class LibraryTreeLogic::ElementListsScope {
public:
    explicit ElementListsScope(const LibraryTreeLogic& logic) : m_logic(logic), m_guard(logic.HoldDocument())
    {
        if (!m_logic.m_elements)
            m_logic.m_elements = &m_lists;
    }
    ~ElementListsScope()
    {
        if (m_logic.m_elements == &m_lists)
            m_logic.m_elements = nullptr;
    }
    ElementListsScope(const ElementListsScope&) = delete;
    ElementListsScope& operator=(const ElementListsScope&) = delete;

private:
    const LibraryTreeLogic& m_logic;
    std::unique_lock<LibraryLock> m_guard; // the lists name nodes of the document: it must not change meanwhile
    ElementLists m_lists;
};

std::unique_lock<LibraryLock> LibraryTreeLogic::HoldDocument() const
{
    return m_lock ? std::unique_lock<LibraryLock>(*m_lock) : std::unique_lock<LibraryLock>();
}

pugi::xml_node LibraryTreeLogic::ElementOf(const Node* node) const
{
    pugi::xml_document* document = m_document ? m_document->GetDocument() : nullptr;
    if (!document || !m_document->GetRoot())
        return {};
    if (!node->parent)
        return *document;
    if (m_elements) {
        auto found = m_elements->find(node->parent);
        if (found == m_elements->end()) {
            const pugi::xml_node parent = ElementOf(node->parent);
            found = m_elements->emplace(node->parent, parent ? library::ItemElementsOf(parent)
                                                             : std::vector<pugi::xml_node>()).first;
        }
        return node->place < found->second.size() ? found->second[node->place] : pugi::xml_node();
    }
    std::vector<uint32_t> places;
    for (const Node* up = node; up && up->parent; up = up->parent)
        places.push_back(up->place);
    pugi::xml_node element = *document;
    for (auto it = places.rbegin(); it != places.rend() && element; ++it)
        element = library::ItemElementAt(element, *it);
    return element;
}

void LibraryTreeLogic::FillBranch(Node* node)
{
    if (!m_document)
        return;
    std::unique_lock<LibraryLock> guard = HoldDocument();
    const pugi::xml_node element = ElementOf(node);
    (void)library::LoadLibraryTreeLevel(element, *this, AsItem(node)); // no element: it stays without children
}

void LibraryTreeLogic::FillWithChildren(Node* node) const
{
    if (!node)
        return;
    m_tree.FillChildren(node);
    const bool pending = std::any_of(node->children.begin(), node->children.end(),
                                     [](const auto& child) { return child->childrenPending; });
    if (!pending)
        return;
    ElementListsScope scope(*this);
    for (const auto& child : node->children)
        m_tree.FillChildren(child.get());
}

LibraryTreeLogic::Node* LibraryTreeLogic::FindByPosition(const library::CategoryPath& path, uint16_t entry) const
{
    Node* node = root();
    if (!node)
        return nullptr;
    size_t found = 0;
    for (uint16_t number : path) {
        m_tree.FillChildren(node);
        Node* child = ChildWithData(node, number, false);
        if (!child || !IsCategory(child))
            break;
        node = child;
        ++found;
    }
    if (entry != 0 && found == path.size()) {
        m_tree.FillChildren(node);
        if (Node* child = ChildWithData(node, entry, true))
            return child;
    }
    return node;
}

CTreePosition LibraryTreeLogic::PositionOf(const Node* node)
{
    CTreePosition position;
    if (!node)
        return position;
    position.text = node->text;
    if (IsEntry(node)) {
        position.entryNumber = static_cast<uint16_t>(node->data);
        position.kind = CTreePosition::KIND_ENTRY;
        library::CategoryPath path = ItemPath(node->parent);
        position.assign(path.begin(), path.end());
    } else if (IsCategory(node)) {
        position.kind = CTreePosition::KIND_CATEGORY;
        library::CategoryPath path = ItemPath(node);
        position.assign(path.begin(), path.end());
    } else {
        position.kind = CTreePosition::KIND_LIBRARY;
    }
    return position;
}

void LibraryTreeLogic::SortChildren(Node* node)
{
    m_tree.SortChildren(node, [](const Node& a, const Node& b) {
        if (a.hasChildren() != b.hasChildren())
            return a.hasChildren();
        return a.text < b.text; // UTF-8 byte order is code-point order
    });
}

bool LibraryTreeLogic::MarkItemForMove(const Node* node)
{
    m_dropTarget.reset();
    if (!node || !node->parent) {
        m_marked.reset();
        return false;
    }
    m_marked = ItemPath(node);
    return true;
}

bool LibraryTreeLogic::CanMoveMarkedItemTo(const Node* node) const
{
    const Node* marked = MarkedItem();
    return marked && node && marked != node;
}

void LibraryTreeLogic::SetDropTarget(const Node* node)
{
    if (node)
        m_dropTarget = ItemPath(node);
    else
        m_dropTarget.reset();
}

void LibraryTreeLogic::ClearMarks()
{
    m_marked.reset();
    m_dropTarget.reset();
}

LibraryTreeLogic::MoveResult LibraryTreeLogic::MoveMarkedItem(const Node* target, CCatalogXmlDoc& doc,
                                                              storage::Storage& storage,
                                                              const std::string& libraryTitle)
{
    MoveResult result;
    if (!m_dropTarget && target)
        m_dropTarget = ItemPath(target);
    const Node* marked = MarkedItem();
    const Node* drop = m_dropTarget ? FindByItemPath(*m_dropTarget) : nullptr;
    if (!marked || !drop || marked == drop || drop == marked->parent)
        return result; // the marks stay
    if (IsEntry(drop))
        drop = drop->parent;
    if (IsRoot(marked))
        return result;

    const library::CategoryPath targetPath = ItemPath(drop);
    bool moved = false;
    if (IsCategory(marked))
        moved = library::MoveCategory(doc, ItemPath(marked), targetPath, storage, &result.error);
    else
        moved = library::MoveDisc(doc, static_cast<uint16_t>(marked->data), ItemPath(marked->parent), targetPath,
                                  storage, &result.error);
    ClearMarks();
    if (!moved) {
        result.outcome = MoveResult::Failed;
        return result;
    }
    result.outcome = MoveResult::Moved;
    result.targetPath = targetPath;
    Rebuild(libraryTitle, &doc);
    SortChildren(root());
    return result;
}

LibraryTreeLogic::RenameResult LibraryTreeLogic::Rename(Node* node, const std::string& text, CCatalogXmlDoc& doc)
{
    if (!node || !node->parent || text.empty())
        return RenameResult::Refused;
    pugi::xml_node element;
    int nameIndex = library::INDEX_NAME;
    if (IsEntry(node)) {
        element = library::FindDisc(doc, ItemPath(node->parent), static_cast<uint16_t>(node->data));
        nameIndex = library::INDEX_LABEL;
    } else {
        element = library::FindCategory(doc, ItemPath(node));
    }
    if (!element || !doc.SetChildText(element, nameIndex, text, nullptr))
        return RenameResult::NotFound;
    m_tree.SetText(node, text);
    return RenameResult::Renamed;
}

LibraryTreeLogic::DeleteResult LibraryTreeLogic::DeleteItem(
    const Node* node, CCatalogXmlDoc& doc, storage::Storage& storage,
    const std::function<bool(bool category, const std::string& text)>& confirm)
{
    DeleteResult result;
    if (!node || !node->parent)
        return result;
    if (IsCategory(node)) {
        const library::CategoryPath path = ItemPath(node);
        if (!library::FindCategory(doc, path)) {
            result.error = Error(ErrorCode::NotFound, "the category is not in the library");
            return result;
        }
        result.asked = true;
        if (!confirm(true, node->text))
            return result;
        result.deleted = library::DeleteCategory(doc, path, storage, &result.error);
        return result;
    }
    const library::CategoryPath parent = ItemPath(node->parent);
    const auto number = static_cast<uint16_t>(node->data);
    if (!library::FindDisc(doc, parent, number)) {
        result.error = Error(ErrorCode::NotFound, "the entry is not in the library");
        return result;
    }
    result.asked = true;
    if (!confirm(false, node->text))
        return result;
    result.deleted = library::DeleteDisc(doc, parent, number, storage, &result.error);
    return result;
}

std::optional<library::CategoryPath> LibraryTreeLogic::NewCategory(CCatalogXmlDoc& doc, const CTreePosition& position,
                                                                   const std::string& name,
                                                                   const std::string& description, Error* error,
                                                                   bool* existed)
{
    if (existed)
        *existed = false;
    if (name.empty())
        return std::nullopt;
    const library::CategoryPath parentPath(position.begin(), position.end());
    // A category of that name is reused: then the parent gains no child.
    auto countCategories = [&]() {
        size_t count = 0;
        for (pugi::xml_node child = library::FindCategory(doc, parentPath).child(library::ELEMENT_CATEGORY); child;
             child = child.next_sibling(library::ELEMENT_CATEGORY))
            ++count;
        return count;
    };
    const size_t before = countCategories();
    library::CategoryPath path = parentPath;
    if (library::AddCategory(doc, name, description, &path, error) == 0)
        return std::nullopt;
    if (existed)
        *existed = countCategories() == before;
    return path;
}

std::string LibraryTreeLogic::SelectionPathText(const Node* caret, const std::string& separator,
                                                const std::string& libraryText)
{
    if (IsEntry(caret))
        caret = caret->parent;
    if (!caret || !caret->parent)
        return libraryText;
    std::string out;
    for (const Node* node = caret; node && node->parent; node = node->parent)
        out = node == caret ? node->text : node->text + separator + out;
    return out;
}

std::vector<std::string> LibraryTreeLogic::DescribeItems() const
{
    ElementListsScope scope(*this); // each branch's element read once
    std::vector<std::string> lines;
    std::function<void(Node*)> walk = [&](Node* node) {
        m_tree.FillChildren(node);
        for (const auto& child : node->children) {
            std::string path;
            for (uint16_t number : ItemPath(child.get()))
                path += (path.empty() ? "" : ":") + std::to_string(number);
            lines.push_back(path + "\t" + (IsCategory(child.get()) ? "category" : "entry") + "\t" + child->text);
            walk(child.get());
        }
    };
    if (root())
        walk(root());
    return lines;
}

LibraryTreeLogic::Item LibraryTreeLogic::GetRootItem() { return AsItem(root()); }

LibraryTreeLogic::Item LibraryTreeLogic::InsertItem(Item parent, int image)
{
    Node* node = m_tree.AppendChild(AsNode(parent), std::string(), image);
    if (node)
        node->place = static_cast<uint32_t>(node->parent->children.size() - 1); // filled in document order
    return AsItem(node);
}

LibraryTreeLogic::Item LibraryTreeLogic::GetParentItem(Item item)
{
    Node* node = AsNode(item);
    return node ? AsItem(node->parent) : 0;
}

void LibraryTreeLogic::SetItemText(Item item, std::string_view text) { m_tree.SetText(AsNode(item), std::string(text)); }
void LibraryTreeLogic::SetItemImage(Item item, int image) { m_tree.SetImage(AsNode(item), image); }
void LibraryTreeLogic::SetItemData(Item item, uint32_t data) { m_tree.SetData(AsNode(item), data); }
void LibraryTreeLogic::SetItemHasUnloadedChildren(Item item) { m_tree.SetChildrenPending(AsNode(item), true); }

} // namespace orbica::panes
