// Dragging an item of the library tree with the right button: the item is
// marked as the drag begins, the item under the cursor is highlighted as the
// drop target, and releasing the button asks what to do (menu 181: "Move
// here" over an item that can take it, "Cancel"). Escape, or leaving the
// program for another window, cancels; a menu dismissed without a choice
// leaves the drag going, and a later left or right release ends it. A right
// click without a drag still opens the item's context menu, on the release,
// so that a press can begin a drag.
//
// States: idle -> pressed (right button down on an item) -> dragging (moved
// past the drag distance) -> idle after a move, a cancel, or a release in
// pressed (the context menu).
#pragma once

#include "catalogue/library/LibraryStreamNames.h"

#include <QObject>
#include <QPoint>

#include <optional>

class QTreeWidgetItem;

namespace orbica::panes {

class CTreeLogicalVols;

class CTreeRightDrag : public QObject {
    Q_OBJECT
public:
    // Command ids of the drop menu's items.
    static constexpr int ID_MOVE_HERE = 755;
    static constexpr int ID_CANCEL_DRAG = 756;

    explicit CTreeRightDrag(CTreeLogicalVols* tree);

    bool isDragging() const { return m_state == State::Dragging; }
    // Ends a drag without moving anything (Escape, "Cancel").
    void CancelDrag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State { Idle, Pressed, Dragging };

    void BeginDrag();
    void HoverAt(const QPoint& viewportPos);
    void ShowDropMenu(const QPoint& viewportPos);
    void Drop(const QPoint& viewportPos);
    void EndDrag();
    // The item under pos when pos lies on its icon or label, else null.
    QTreeWidgetItem* ItemUnder(const QPoint& viewportPos) const;
    void SetHighlight(QTreeWidgetItem* item);

    CTreeLogicalVols* m_tree;
    State m_state = State::Idle;
    QPoint m_pressPos;                                // viewport position of the press
    library::CategoryPath m_pressed;                  // item path of the pressed item
    std::optional<library::CategoryPath> m_highlight; // item path of the highlighted target
    bool m_contextMenuHeld = false;                   // a press's context menu waits for the release
    bool m_swallowContextMenu = false;                // a drag's release is no right click
    bool m_menuOpen = false;                          // the drop menu is showing
    bool m_trackedBefore = false;                     // the viewport's mouse tracking before the drag
};

} // namespace orbica::panes
