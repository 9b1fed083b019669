#include "panes/library/CTreeRightDrag.h"

#include "panes/PaneServices.h"
#include "panes/library/CTreeLogicalVols.h"

#include <QApplication>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

namespace orbica::panes {

CTreeRightDrag::CTreeRightDrag(CTreeLogicalVols* tree) : QObject(tree), m_tree(tree)
{
    tree->installEventFilter(this);            // Escape reaches the tree
    tree->viewport()->installEventFilter(this); // the mouse reaches its viewport
    // Leaving the program for another window ends a drag as Cancel does.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && !m_menuOpen)
            CancelDrag();
    });
}

bool CTreeRightDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree) {
        if (event->type() == QEvent::KeyPress && m_state == State::Dragging &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            CancelDrag();
            return true;
        }
        return false;
    }
    if (watched != m_tree->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        if (m_state == State::Dragging)
            return true; // the drag owns the mouse until it ends
        if (mouse->button() != Qt::RightButton)
            return false;
        QTreeWidgetItem* item = m_tree->itemAt(pos);
        m_state = m_tree->IsChildItem(item) ? State::Pressed : State::Idle; // the root is never dragged
        m_pressPos = pos;
        m_pressed = LibraryTreeLogic::ItemPath(m_tree->NodeOf(item));
        m_contextMenuHeld = false;
        return false; // the view selects the item as for any right click
    }
    case QEvent::ContextMenu:
        if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse)
            return false;
        if (m_swallowContextMenu) { // the release that ended a drag
            m_swallowContextMenu = false;
            return true;
        }
        if (m_state == State::Pressed) { // shown on the release unless a drag begins
            m_contextMenuHeld = true;
            return true;
        }
        return m_state == State::Dragging;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        if (m_state == State::Pressed) {
            if (!(mouse->buttons() & Qt::RightButton)) {
                m_state = State::Idle;
                return false;
            }
            if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
                return true;
            BeginDrag();
        }
        if (m_state != State::Dragging)
            return false;
        if (!m_menuOpen)
            HoverAt(pos);
        return true; // the view must not start a drag of its own
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        if (m_state == State::Pressed && mouse->button() == Qt::RightButton) {
            m_state = State::Idle;
            if (m_contextMenuHeld) {
                m_contextMenuHeld = false;
                QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, mouse->globalPosition().toPoint(),
                                       mouse->modifiers());
                QCoreApplication::sendEvent(m_tree->viewport(), &menu);
            }
            return false;
        }
        if (m_state != State::Dragging || m_menuOpen)
            return m_state == State::Dragging;
        HoverAt(pos);
        if (mouse->button() == Qt::RightButton) {
            // Where the window system sends the context menu on the release,
            // it comes right after this event: it is no right click.
            m_swallowContextMenu = true;
            QTimer::singleShot(0, this, [this]() { m_swallowContextMenu = false; });
            // Once this event is done: the menu's own loop and the move (which
            // rebuilds the items) must not run inside the mouse event.
            QTimer::singleShot(0, this, [this, pos]() { ShowDropMenu(pos); });
        } else if (mouse->button() == Qt::LeftButton) {
            QTimer::singleShot(0, this, [this, pos]() { Drop(pos); });
        }
        return true;
    }
    default:
        return false;
    }
}

void CTreeRightDrag::BeginDrag()
{
    const PaneTree::Node* node = m_tree->logic().FindByItemPath(m_pressed);
    if (!node || !m_tree->logic().MarkItemForMove(node)) {
        m_state = State::Idle;
        return;
    }
    m_state = State::Dragging;
    m_contextMenuHeld = false; // a drag, not a right click
    m_tree->logic().SetDropTarget(nullptr);
    // The item's own picture follows the cursor.
    if (QTreeWidgetItem* item = m_tree->ItemOf(node); item && !item->icon(0).isNull())
        m_tree->viewport()->setCursor(QCursor(item->icon(0).pixmap(16, 16), 0, 0));
    else
        m_tree->viewport()->setCursor(Qt::DragMoveCursor);
    m_trackedBefore = m_tree->viewport()->hasMouseTracking();
    m_tree->viewport()->setMouseTracking(true); // a dismissed menu leaves the drag going without a button
    m_tree->viewport()->grabMouse();
}

QTreeWidgetItem* CTreeRightDrag::ItemUnder(const QPoint& viewportPos) const
{
    QTreeWidgetItem* item = m_tree->itemAt(viewportPos);
    if (!item)
        return nullptr;
    QRect area = m_tree->visualItemRect(item);
    const int label = m_tree->iconSize().width() + 8 + m_tree->fontMetrics().horizontalAdvance(item->text(0));
    area.setWidth(std::min(area.width(), std::max(label, 16)));
    return area.contains(viewportPos) ? item : nullptr;
}

void CTreeRightDrag::HoverAt(const QPoint& viewportPos)
{
    QTreeWidgetItem* item = ItemUnder(viewportPos);
    m_tree->logic().SetDropTarget(m_tree->NodeOf(item));
    SetHighlight(item);
}

void CTreeRightDrag::SetHighlight(QTreeWidgetItem* item)
{
    if (m_highlight) {
        if (QTreeWidgetItem* old = m_tree->ItemOf(m_tree->logic().FindByItemPath(*m_highlight)))
            old->setData(0, Qt::BackgroundRole, QVariant());
        m_highlight.reset();
    }
    if (!item)
        return;
    m_highlight = LibraryTreeLogic::ItemPath(m_tree->NodeOf(item));
    item->setBackground(0, m_tree->palette().brush(QPalette::Highlight).color().lighter(150));
}

void CTreeRightDrag::ShowDropMenu(const QPoint& viewportPos)
{
    if (m_state != State::Dragging)
        return;
    QTreeWidgetItem* target = ItemUnder(viewportPos);
    const PaneTree::Node* node = m_tree->NodeOf(target);
    QMenu menu(m_tree);
    menu.setObjectName(QStringLiteral("DropMenu181"));
    QAction* move = menu.addAction(PaneText(ID_MOVE_HERE, "&Move Here"));
    move->setObjectName(QStringLiteral("755"));
    move->setEnabled(node && node->parent && node != m_tree->logic().MarkedItem());
    menu.addSeparator();
    QAction* cancel = menu.addAction(PaneText(ID_CANCEL_DRAG, "&Cancel"));
    cancel->setObjectName(QStringLiteral("756"));
    const library::CategoryPath targetPath = LibraryTreeLogic::ItemPath(node);
    m_tree->viewport()->releaseMouse(); // the menu takes the mouse while it shows
    m_menuOpen = true;
    QAction* chosen = menu.exec(m_tree->viewport()->mapToGlobal(viewportPos));
    m_menuOpen = false;
    if (chosen == cancel) {
        CancelDrag();
    } else if (chosen == move) {
        EndDrag();
        m_tree->logic().SetDropTarget(m_tree->logic().FindByItemPath(targetPath));
        m_tree->MoveMarkedItem(m_tree->ItemOf(m_tree->logic().FindByItemPath(targetPath)));
    } else if (m_state == State::Dragging) {
        m_tree->viewport()->grabMouse(); // dismissed: the drag goes on
    }
}

void CTreeRightDrag::Drop(const QPoint& viewportPos)
{
    if (m_state != State::Dragging)
        return;
    QTreeWidgetItem* target = ItemUnder(viewportPos);
    const library::CategoryPath targetPath = LibraryTreeLogic::ItemPath(m_tree->NodeOf(target));
    EndDrag();
    if (!target) {
        m_tree->logic().ClearMarks();
        return;
    }
    m_tree->MoveMarkedItem(m_tree->ItemOf(m_tree->logic().FindByItemPath(targetPath)));
}

void CTreeRightDrag::CancelDrag()
{
    if (m_state != State::Dragging)
        return;
    EndDrag();
    // A cancelled drag leaves nothing marked for a later paste.
    m_tree->logic().ClearMarks();
}

void CTreeRightDrag::EndDrag()
{
    m_state = State::Idle;
    SetHighlight(nullptr);
    m_tree->viewport()->releaseMouse();
    m_tree->viewport()->setMouseTracking(m_trackedBefore);
    m_tree->viewport()->unsetCursor();
}

} // namespace orbica::panes
