#include "panes/library/CTreeLogicalVols.h"

#include "panes/PaneServices.h"
#include "panes/library/CFolderView.h"
#include "panes/library/CTreeRightDrag.h"
#include "panes/library/CategoryProperties.h"

#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/NodeLookup.h"
#include "ui/CLibraryController.h"
#include "ui/MessageBoxes.h"
#include "ui/controls/ControlMessages.h"
#include "ui/dialogs/CCategoryDialog.h"
#include "ui/dialogs/NameRules.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <mutex>
#include <optional>

namespace orbica::panes {

namespace {

constexpr const char* DRAG_FORMAT = "application/x-orbica-library-item";

} // namespace

CTreeLogicalVols::CTreeLogicalVols(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("LibraryTree"));
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    m_logic.tree().SetObserver(this);
    new CTreeRightDrag(this); // the right-button drag with its drop menu, a child object
    m_categoryPrompt = [this](QString* name, QString* description) {
        return shell::CCategoryDialog::AskNewCategory(this, name, description);
    };
    connect(this, &QTreeWidget::itemChanged, this, &CTreeLogicalVols::OnItemChanged);
    connect(this, &QTreeWidget::itemExpanded, this, &CTreeLogicalVols::OnItemExpanded);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnCurrentItemChanged(current); });
}

CTreeLogicalVols::~CTreeLogicalVols()
{
    m_logic.tree().SetObserver(nullptr);
}

void CTreeLogicalVols::SetLibrary(shell::CLibraryController* controller)
{
    m_controller = controller;
    m_logic.SetDocumentLock(controller ? &controller->lock() : nullptr);
}

void CTreeLogicalVols::SetMediaTypeStrip(const QPixmap& strip)
{
    m_icons.clear();
    for (int x = 0; x + 16 <= strip.width(); x += 16)
        m_icons.append(QIcon(strip.copy(x, 0, 16, 16)));
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        nodeChanged(const_cast<PaneTree::Node*>(it.key()));
}

void CTreeLogicalVols::SetLibraryTabs(QTabWidget* tabs, CFolderView* folderTree)
{
    m_tabs = tabs;
    m_folderTree = folderTree;
}

PaneTree::Node* CTreeLogicalVols::NodeOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    return reinterpret_cast<PaneTree::Node*>(item->data(0, Qt::UserRole + 2).value<quintptr>());
}

QTreeWidgetItem* CTreeLogicalVols::MakeItem(PaneTree::Node* node)
{
    auto* item = new QTreeWidgetItem;
    m_items.insert(node, item);
    item->setData(0, Qt::UserRole + 2, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    item->setFlags(node->parent ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                                      Qt::ItemIsDropEnabled
                                : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
    nodeChanged(node);
    UpdateIndicator(node);
    return item;
}

void CTreeLogicalVols::UpdateIndicator(const PaneTree::Node* node)
{
    QTreeWidgetItem* item = FindItem(node);
    if (!item)
        return;
    const bool waiting = !m_filled.contains(node) && node->hasChildren();
    const auto policy = waiting ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless;
    if (item->childIndicatorPolicy() != policy)
        item->setChildIndicatorPolicy(policy);
}

void CTreeLogicalVols::FillChildren(const PaneTree::Node* node)
{
    QTreeWidgetItem* item = FindItem(node);
    if (!item || m_filled.contains(node) || node->childrenPending)
        return; // a branch still to be filled keeps its expander until it opens
    m_filled.insert(node);
    ++m_mirroring;
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(node->children.size()));
    for (const auto& child : node->children)
        children.append(MakeItem(child.get()));
    item->addChildren(children);
    UpdateIndicator(node);
    --m_mirroring;
}

void CTreeLogicalVols::OpenBranch(PaneTree::Node* node)
{
    if (!node)
        return;
    m_logic.FillWithChildren(node); // as the items are made, a level ahead
    UpdateIndicator(node);          // a branch found empty loses its expander
    FillAhead(node);
}

void CTreeLogicalVols::FillAhead(const PaneTree::Node* node)
{
    if (!node)
        return;
    FillChildren(node);
    for (const auto& child : node->children)
        FillChildren(child.get());
}

QTreeWidgetItem* CTreeLogicalVols::ItemOf(const PaneTree::Node* node)
{
    if (!node)
        return nullptr;
    if (QTreeWidgetItem* item = FindItem(node))
        return item;
    if (!node->parent || !m_logic.tree().Contains(node))
        return nullptr;
    // Make the items on the way down from the nearest ancestor that has one.
    std::vector<const PaneTree::Node*> path;
    for (const PaneTree::Node* up = node->parent; up && !FindItem(up); up = up->parent)
        path.push_back(up);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        FillChildren((*it)->parent);
    FillChildren(node->parent);
    return FindItem(node);
}

void CTreeLogicalVols::Forget(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i)
        Forget(item->child(i));
    const PaneTree::Node* node = NodeOf(item);
    m_items.remove(node);
    m_filled.remove(node);
}

void CTreeLogicalVols::endReset()
{
    // Only what can show is made: the root, its children and theirs; the
    // rest as branches open (a library of 100,000 entries makes a few
    // hundred items here, not 100,000).
    ++m_mirroring;
    m_items.clear();
    m_filled.clear();
    clear();
    if (PaneTree::Node* root = m_logic.root()) {
        addTopLevelItem(MakeItem(root));
        FillAhead(root);
    }
    --m_mirroring;
}

void CTreeLogicalVols::beginInsert(PaneTree::Node* parent, int first, int last)
{
    m_insertParent = parent;
    m_insertFirst = first;
    m_insertLast = last;
}

void CTreeLogicalVols::endInsert()
{
    QTreeWidgetItem* parent = FindItem(m_insertParent);
    if (!parent || !m_filled.contains(m_insertParent)) {
        UpdateIndicator(m_insertParent);
        m_insertParent = nullptr;
        return; // made with the others when the parent's children are
    }
    ++m_mirroring;
    for (int row = m_insertFirst; row <= m_insertLast; ++row) {
        PaneTree::Node* child = m_insertParent->children[row].get();
        parent->insertChild(row, MakeItem(child));
        FillChildren(child); // a level ahead, as its neighbours
    }
    --m_mirroring;
    m_insertParent = nullptr;
}

void CTreeLogicalVols::beginRemove(PaneTree::Node* parent, int first, int last)
{
    m_removeParent = parent;
    QTreeWidgetItem* item = FindItem(parent);
    if (!item || !m_filled.contains(parent))
        return;
    ++m_mirroring;
    for (int row = last; row >= first; --row) {
        QTreeWidgetItem* child = item->takeChild(row);
        if (child) {
            Forget(child);
            delete child;
        }
    }
    --m_mirroring;
}

void CTreeLogicalVols::endRemove()
{
    if (m_removeParent && !m_filled.contains(m_removeParent))
        UpdateIndicator(m_removeParent);
    m_removeParent = nullptr;
}

void CTreeLogicalVols::endReorder(PaneTree::Node* parent)
{
    QTreeWidgetItem* item = FindItem(parent);
    if (!item || !m_filled.contains(parent))
        return;
    ++m_mirroring;
    QTreeWidgetItem* current = currentItem();
    QList<QTreeWidgetItem*> children = item->takeChildren();
    for (const auto& child : parent->children)
        item->addChild(FindItem(child.get()));
    if (current)
        setCurrentItem(current);
    --m_mirroring;
}

void CTreeLogicalVols::nodeChanged(PaneTree::Node* node)
{
    QTreeWidgetItem* item = FindItem(node);
    if (!item)
        return;
    ++m_mirroring;
    item->setText(0, QString::fromStdString(node->text));
    item->setData(0, Qt::UserRole, node->data);
    item->setData(0, Qt::UserRole + 1, node->image);
    if (node->image >= 0 && node->image < m_icons.size())
        item->setIcon(0, m_icons[node->image]);
    QFont font = item->font(0);
    font.setBold(node->bold);
    item->setFont(0, font);
    --m_mirroring;
}

void CTreeLogicalVols::OnItemChanged(QTreeWidgetItem* item, int)
{
    if (m_mirroring)
        return;
    PaneTree::Node* node = NodeOf(item);
    if (!node)
        return;
    // The data of an entry's item is its number: keep it in step as items
    // are made (the loader sets the number after the item exists).
    if (item->text(0).toStdString() == node->text)
        return;
    if (!OnEndLabelEdit(node, item->text(0))) {
        ++m_mirroring;
        item->setText(0, QString::fromStdString(node->text)); // the library keeps the old name
        --m_mirroring;
    }
}

void CTreeLogicalVols::ExpandByCode(QTreeWidgetItem* item)
{
    OpenBranch(NodeOf(item));
    ++m_expandingByCode;
    item->setExpanded(true);
    --m_expandingByCode;
}

void CTreeLogicalVols::OnItemExpanded(QTreeWidgetItem* item)
{
    OpenBranch(NodeOf(item)); // what now shows, and its expand marks
    // The user opened an item: its children are put in order once, items
    // with children first.
    if (m_expandingByCode || m_sortingOnExpand || item->childCount() == 0)
        return;
    m_sortingOnExpand = true;
    m_logic.SortChildren(NodeOf(item));
    m_sortingOnExpand = false;
}

std::vector<library::CategoryPath> CTreeLogicalVols::ExpandedPaths() const
{
    std::vector<library::CategoryPath> expanded;
    for (QTreeWidgetItemIterator it(const_cast<CTreeLogicalVols*>(this)); *it; ++it) {
        if ((*it)->isExpanded())
            if (const PaneTree::Node* node = NodeOf(*it); node && node->parent)
                expanded.push_back(LibraryTreeLogic::ItemPath(node));
    }
    return expanded;
}

void CTreeLogicalVols::ExpandPaths(const std::vector<library::CategoryPath>& paths)
{
    // They come back as the user left them: open, and in the order the
    // user's opening gave their children.
    for (const library::CategoryPath& path : paths) {
        PaneTree::Node* node = m_logic.FindByItemPath(path);
        if (QTreeWidgetItem* item = ItemOf(node)) {
            ExpandByCode(item);
            if (node != m_logic.root())
                m_logic.SortChildren(node);
        }
    }
}

bool CTreeLogicalVols::Rebuild(const QString& libraryTitle)
{
    // Branches the user had open stay open across a rebuild of the same
    // library (a new category must not fold its neighbours away).
    std::vector<library::CategoryPath> expanded;
    if (libraryTitle == m_title)
        expanded = ExpandedPaths();
    m_title = libraryTitle;
    if (m_controller && m_controller->isOpen()) {
        shell::LockedLibrary locked = m_controller->LockLibrary();
        m_built = m_logic.Rebuild(libraryTitle.toStdString(), &locked->GetCatalogDoc());
    } else {
        m_built = m_logic.Rebuild(libraryTitle.toStdString(), nullptr);
    }
    if (QTreeWidgetItem* root = ItemOf(m_logic.root())) {
        // The root's status text takes the counts the fill just made of the
        // same document, instead of walking the catalogue again.
        m_rebuildCounts = m_built && m_controller && m_controller->isOpen();
        ExpandByCode(root);
        ExpandPaths(expanded);
        if (currentItem() == root)
            OnCurrentItemChanged(root);
        else
            setCurrentItem(root);
        m_rebuildCounts = false;
    }
    return m_built;
}

void CTreeLogicalVols::ClearTree()
{
    m_logic.Rebuild(std::string(), nullptr);
    m_built = false;
}

QStringList CTreeLogicalVols::DescribeItems() const
{
    QStringList lines;
    for (const std::string& line : m_logic.DescribeItems())
        lines << QString::fromStdString(line);
    return lines;
}

void CTreeLogicalVols::SelectItemByPosition(const library::CategoryPath& path, uint16_t entry)
{
    PaneTree::Node* node = m_logic.FindByPosition(path, entry);
    QTreeWidgetItem* item = ItemOf(node);
    if (!item)
        return;
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        ExpandByCode(up);
    if (LibraryTreeLogic::IsCategory(node))
        ExpandByCode(item);
    setCurrentItem(item);
    scrollToItem(item);
}

void CTreeLogicalVols::ReselectCurrent() { SetCurrentPosition(NodeOf(currentItem()), true); }

QString CTreeLogicalVols::GetSelectionPathText(const QString& separator) const
{
    return QString::fromStdString(LibraryTreeLogic::SelectionPathText(
        NodeOf(currentItem()), separator.toStdString(), PaneText(666, "Library").toStdString()));
}

bool CTreeLogicalVols::IsChildItem(const QTreeWidgetItem* item) const { return m_logic.IsChildItem(NodeOf(item)); }

bool CTreeLogicalVols::CanMoveMarkedItemTo(const QTreeWidgetItem* item) const
{
    return m_logic.CanMoveMarkedItemTo(NodeOf(item));
}

void CTreeLogicalVols::MarkItemForMove(const QTreeWidgetItem* item)
{
    if (!m_logic.MarkItemForMove(NodeOf(item))) {
        shell::MessageRequest request;
        request.text = PaneText(546, "The library itself cannot be moved.");
        shell::ShowMessage(this, request);
    }
}

void CTreeLogicalVols::MoveMarkedItem(const QTreeWidgetItem* target)
{
    if (!m_controller || !m_controller->isOpen())
        return;
    LibraryTreeLogic::MoveResult result;
    if (!m_logic.HasMarkedItem())
        return;
    const PaneTree::Node* targetNode = NodeOf(target);
    {
        shell::LockedLibrary locked = m_controller->LockLibrary();
        storage::Storage storage = locked->GetStorage();
        // What is shown must not stay shown under its old streams' names:
        // a moved entry, or an entry inside a moved category, lets its pages
        // write their changes first.
        const PaneTree::Node* marked = m_logic.MarkedItem();
        const library::CategoryPath markedPath = LibraryTreeLogic::ItemPath(marked);
        const library::CategoryPath& shown = theCurrentPosition.categoryPath();
        const bool shownInside = LibraryTreeLogic::IsCategory(marked) && shown.size() >= markedPath.size() &&
                                 std::equal(markedPath.begin(), markedPath.end(), shown.begin());
        if (LibraryTreeLogic::IsEntry(marked) || shownInside)
            SelectItemByPosition({}, 0xFFFF);
        result = m_logic.MoveMarkedItem(targetNode, locked->GetCatalogDoc(), storage,
                                        m_title.toStdString());
    }
    if (result.outcome == LibraryTreeLogic::MoveResult::Failed && result.error)
        shell::ShowError(this, QString::fromStdString(result.error.describe()));
    if (result.outcome != LibraryTreeLogic::MoveResult::Moved)
        return;
    AfterLibraryChange(true);
    if (QTreeWidgetItem* root = ItemOf(m_logic.root()))
        ExpandByCode(root);
    SelectItemByPosition(result.targetPath, 0);
}

bool CTreeLogicalVols::DeleteItem(const QTreeWidgetItem* item)
{
    PaneTree::Node* node = NodeOf(item);
    if (!m_controller || !m_controller->isOpen() || !node || !node->parent)
        return false;
    const library::CategoryPath parentPath = LibraryTreeLogic::ItemPath(node->parent);
    LibraryTreeLogic::DeleteResult result;
    {
        shell::LockedLibrary locked = m_controller->LockLibrary();
        storage::Storage storage = locked->GetStorage();
        result = m_logic.DeleteItem(node, locked->GetCatalogDoc(), storage,
                                    [this](bool category, const std::string& text) {
                                        QString question =
                                            category ? PaneText(500, "Do you really want to delete the category \"%s\" with everything in it?",
                                                                QString::fromStdString(text))
                                                     : PaneText(501, "Do you really want to delete \"%s\" from the library?",
                                                                QString::fromStdString(text));
                                        if (!shell::AskYesNo(this, question))
                                            return false;
                                        // Pages showing what goes write their changes while it still
                                        // exists; the delete then removes them with it.
                                        SelectItemByPosition({}, 0xFFFF);
                                        return true;
                                    });
    }
    if (!result.asked)
        return false;
    if (result.deleted)
        AfterLibraryChange(true);
    else if (result.error)
        shell::ShowError(this, QString::fromStdString(result.error.describe()));
    // The tree follows the library whatever happened.
    Rebuild(m_title);
    SelectItemByPosition(parentPath, 0);
    return result.deleted;
}

void CTreeLogicalVols::OnNewCategory()
{
    if (!m_controller || !m_controller->isOpen())
        return;
    QString name, description;
    std::optional<library::CategoryPath> path;
    const CTreePosition parent = theCurrentPosition;
    for (;;) {
        if (!m_categoryPrompt || !m_categoryPrompt(&name, &description))
            return;
        const QString trimmedName = name.trimmed();
        if (trimmedName.isEmpty())
            return;
        bool existed = false;
        {
            shell::LockedLibrary locked = m_controller->LockLibrary();
            path = LibraryTreeLogic::NewCategory(locked->GetCatalogDoc(), parent, trimmedName.toStdString(),
                                                 description.trimmed().toStdString(), nullptr, &existed);
        }
        if (!path)
            return;
        if (!existed)
            break;
        // Nothing changed: the category of that name is shown, and the
        // dialog comes back with what was typed, to change or cancel.
        shell::ShowWarning(this, PaneText(9629, "A category named \"%s\" is already there.", trimmedName));
        SelectItemByPosition(*path, 0);
    }
    AfterLibraryChange(false);
    Rebuild(m_title);
    SelectItemByPosition(*path, 0);
}

void CTreeLogicalVols::OnCategoryProperties()
{
    PaneTree::Node* node = NodeOf(currentItem());
    if (!m_controller || !m_controller->isOpen() || !LibraryTreeLogic::IsCategory(node))
        return;
    const library::CategoryPath path = LibraryTreeLogic::ItemPath(node);
    CategoryProperties stored;
    if (!ReadCategoryProperties(m_controller->LockLibrary()->GetCatalogDoc(), path, &stored))
        return;
    const QString storedName = QString::fromStdString(stored.name).trimmed();
    QString name = QString::fromStdString(stored.name);
    QString description = QString::fromStdString(stored.description);
    QString trimmed;
    for (;;) {
        if (!m_categoryPrompt || !m_categoryPrompt(&name, &description))
            return;
        const shell::NameVerdict verdict = shell::CheckNewName(QString(), name, &trimmed);
        // A name kept as it was passes even where a new one would not.
        if (verdict == shell::NameVerdict::Accepted || (verdict != shell::NameVerdict::Empty && trimmed == storedName))
            break;
        shell::ShowWarning(this, shell::NameVerdictMessage(verdict));
    }
    const CategoryProperties wanted{trimmed.toStdString(), description.trimmed().toStdString()};
    bool changed = false;
    Error error = WriteCategoryProperties(m_controller->LockLibrary()->GetCatalogDoc(), path, wanted, &changed);
    if (error) {
        shell::ShowError(this, QString::fromStdString(error.describe()));
        return;
    }
    if (!changed)
        return;
    m_logic.tree().SetText(node, wanted.name);
    shell::SendPrivateMessageCarrying(window(), shell::WM_SET_VIEW_TITLE, trimmed);
    AfterLibraryChange(false);
    ReselectCurrent(); // the panes show the new texts
}

bool CTreeLogicalVols::IsSelectionSourceAvailable() const
{
    const PaneTree::Node* node = NodeOf(currentItem());
    if (!LibraryTreeLogic::IsEntry(node) || node->image == 3 || !m_controller || !m_controller->isOpen())
        return false;
    std::string location;
    {
        shell::LockedLibrary locked = m_controller->LockLibrary();
        location = library::GetDiscLocation(locked->GetCatalogDoc(), LibraryTreeLogic::ItemPath(node->parent),
                                            static_cast<uint16_t>(node->data));
    }
    return !location.empty() && QFileInfo(QString::fromStdString(location)).isDir();
}

bool CTreeLogicalVols::OnEndLabelEdit(PaneTree::Node* node, const QString& text)
{
    if (!m_controller || !m_controller->isOpen())
        return false;
    LibraryTreeLogic::RenameResult result;
    {
        shell::LockedLibrary locked = m_controller->LockLibrary();
        result = m_logic.Rename(node, text.toStdString(), locked->GetCatalogDoc());
    }
    if (result != LibraryTreeLogic::RenameResult::Renamed)
        return false;
    if (NodeOf(currentItem()) == node)
        shell::SendPrivateMessageCarrying(window(), shell::WM_SET_VIEW_TITLE, text);
    AfterLibraryChange(false);
    return true;
}

void CTreeLogicalVols::AfterLibraryChange(bool saveNow)
{
    shell::SendControlMessage(window(), shell::WM_LIBRARY_MODIFIED, saveNow ? 1 : 0);
}

void CTreeLogicalVols::OnCurrentItemChanged(QTreeWidgetItem* current)
{
    if (PaneTree::Node* node = NodeOf(current))
        SetCurrentPosition(node, true);
}

void CTreeLogicalVols::SetCurrentPosition(const PaneTree::Node* node, bool force)
{
    if (!node)
        return;
    theCurrentPosition = LibraryTreeLogic::PositionOf(node);
    NotifyRightView(node, force);
    UpdateViewsForSelection(node);
}

void CTreeLogicalVols::NotifyRightView(const PaneTree::Node* node, bool force)
{
    QWidget* frame = window();
    if (LibraryTreeLogic::IsEntry(node)) {
        if (node->image == 3) { // an audio CD has no folders
            ShowFolderTab(false);
            shell::SendControlMessage(frame, shell::WM_SHOW_NODE_PAGE, 1, force);
            return;
        }
        ShowFolderTab(true);
        if (m_folderTree)
            m_folderTree->ShowDisc(QString::fromStdString(node->text), QString::fromStdString(node->parent->text));
        shell::SendControlMessage(frame, shell::WM_SHOW_NODE_PAGE, 1, force);
        if (m_folderTree)
            m_folderTree->SelectRoot();
        return;
    }
    ShowFolderTab(false);
    shell::SendControlMessage(frame, shell::WM_SHOW_NODE_PAGE, LibraryTreeLogic::IsCategory(node) ? 0 : 2, force);
}

void CTreeLogicalVols::UpdateViewsForSelection(const PaneTree::Node* node)
{
    if (shell::SendControlMessage(window(), shell::WM_HAS_PROPERTY_PAGE) != 0) {
        const CTreePosition& position = theCurrentPosition;
        quintptr wParam = (quintptr{1} << 16) | (quintptr{position.kind} << 8);
        qintptr lParam = -1;
        if (position.kind == CTreePosition::KIND_ENTRY)
            lParam = static_cast<qintptr>(shell::MakeWParam(node->parent->data, position.entryNumber));
        else if (position.kind == CTreePosition::KIND_CATEGORY)
            lParam = node->data;
        shell::SendControlMessage(window(), shell::WM_SHOW_BOTTOM_ITEM, wParam, lParam);
        return;
    }
    QString text;
    std::optional<shell::LockedLibrary> locked;
    if (m_controller && m_controller->isOpen())
        locked.emplace(m_controller->LockLibrary());
    const CCatalogXmlDoc* doc = locked ? &(*locked)->GetCatalogDoc() : nullptr;
    const int kind = LibraryTreeLogic::IsEntry(node)      ? CTreePosition::KIND_ENTRY
                     : LibraryTreeLogic::IsCategory(node) ? CTreePosition::KIND_CATEGORY
                                                          : CTreePosition::KIND_LIBRARY;
    if (kind == CTreePosition::KIND_LIBRARY && doc && m_rebuildCounts) // counted by the rebuild's walk
        text = LibraryStatusText(m_logic.countsOfLastRebuild().categories, m_logic.countsOfLastRebuild().entries);
    else
        text = NodeStatusText(doc, kind, kind == CTreePosition::KIND_CATEGORY ? LibraryTreeLogic::ItemPath(node)
                                                                              : std::vector<uint16_t>{});
    locked.reset(); // held for the counting only
    emit statusTextChanged(text);
}

void CTreeLogicalVols::ShowFolderTab(bool show)
{
    if (!m_tabs || !m_folderTree)
        return;
    if (!show) {
        if (m_tabs->count() > 1)
            m_tabs->removeTab(1);
        m_folderTree->setEnabled(false);
        m_folderTree->hide();
        return;
    }
    if (m_tabs->indexOf(m_folderTree) < 0)
        m_tabs->addTab(m_folderTree, PaneText(595, "Folders"));
    m_folderTree->setEnabled(true);
}

void CTreeLogicalVols::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        DeleteItem(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CTreeLogicalVols::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* index = itemAt(event->pos());
    if (!IsChildItem(index))
        return;
    QMenu menu(this);
    QAction* cut = menu.addAction(PaneText(752, "Cu&t"));
    QAction* paste = menu.addAction(PaneText(744, "&Paste"));
    paste->setEnabled(CanMoveMarkedItemTo(index));
    menu.addSeparator();
    QAction* remove = menu.addAction(PaneText(745, "&Delete"));
    QAction* rename = menu.addAction(PaneText(746, "&Rename"));
    QAction* properties = nullptr;
    if (LibraryTreeLogic::IsCategory(NodeOf(index))) {
        menu.addSeparator();
        properties = menu.addAction(PaneText(9158, "P&roperties..."));
    }
    const library::CategoryPath place = LibraryTreeLogic::ItemPath(NodeOf(index));
    QAction* chosen = menu.exec(event->globalPos());
    QTreeWidgetItem* kept = ItemOf(m_logic.FindByItemPath(place)); // the menu may have outlived the item
    if (!kept)
        return;
    if (chosen == cut)
        MarkItemForMove(kept);
    else if (chosen == paste)
        MoveMarkedItem(kept);
    else if (chosen == remove)
        DeleteItem(kept);
    else if (chosen == rename)
        editItem(kept, 0);
    else if (chosen && chosen == properties) {
        setCurrentItem(kept);
        emit categoryPropertiesRequested();
    }
}

void CTreeLogicalVols::startDrag(Qt::DropActions)
{
    QTreeWidgetItem* index = currentItem();
    if (!IsChildItem(index))
        return; // the library itself is never dragged
    m_logic.MarkItemForMove(NodeOf(index));
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(DRAG_FORMAT), QByteArray());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(index->icon(0).pixmap(16, 16));
    drag->exec(Qt::MoveAction);
}

void CTreeLogicalVols::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(DRAG_FORMAT)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CTreeLogicalVols::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(DRAG_FORMAT))) {
        event->ignore();
        return;
    }
    m_logic.SetDropTarget(NodeOf(itemAt(event->position().toPoint())));
    event->acceptProposedAction();
}

void CTreeLogicalVols::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(DRAG_FORMAT))) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    m_logic.SetDropTarget(NodeOf(target));
    event->setDropAction(Qt::IgnoreAction); // the move is ours, not the view's
    event->accept();
    MoveMarkedItem(target);
}

} // namespace orbica::panes
