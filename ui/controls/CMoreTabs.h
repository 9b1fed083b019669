// The bottom bar's tab container: the property pages (type 0) and the
// search results (type 1), made on demand.
#pragma once

#include "ui/controls/CMultiTab.h"

namespace orbica::shell {

class CMoreTabs : public CMultiTab {
    Q_OBJECT
public:
    // Makes the pane of a type for this container (owner: the container);
    // null when the type has no pane here or it cannot be made.
    using PaneFactory = std::function<panes::UIBaseView*(int type, QWidget* owner)>;
    static void SetPaneFactory(PaneFactory factory);
    // The maker of the property pane (type 0), asked before the factory above.
    static void SetPropertyPaneFactory(PaneFactory factory);

    explicit CMoreTabs(QWidget* parent = nullptr);

    int ActivatePageOfType(int type) override;
    // packed: pane type in the low byte, a value in the second byte (moved
    // into the low word of what the pages get) and the high word kept.
    void ShowSelection(int packed, qintptr lParam) override;

protected:
    bool event(QEvent* event) override;
};

} // namespace orbica::shell
