// The bottom bar (control id 125): a caption bar holding the strip of the
// property pages and the search results. Its close button closes the
// current pane and hides the bar only with the last one.
#pragma once

#include "ui/controls/CSizingControlBarCaption.h"

namespace orbica::shell {

class CMoreTabs;

class CTabBar : public CSizingControlBarCaption {
    Q_OBJECT
public:
    static constexpr int CONTROL_ID = 125;
    static constexpr int DOCKED_HEIGHT = 120;

    explicit CTabBar(QWidget* parent = nullptr);

    CMoreTabs* panes() const { return m_panes; }

    // Shows the bar when hidden, hands both values to the strip and takes
    // the current pane's title as the bar's title.
    void ShowItem(int packed, qintptr lParam);
    // The property pane is in the strip, or a close left it there.
    bool HasPropertyPage() const;
    // Removes the property pane; hides the bar when the strip is then empty.
    void RemovePropertyPage();
    // Deletes every pane (after a language change).
    void ClearPages();
    bool closedPaneFlag() const { return m_closedPane; }

signals:
    // The close button removed a pane (the bar may still be shown).
    void paneClosed();

protected:
    void OnCloseButton() override;
    bool event(QEvent* event) override;

private:
    void TakeCurrentTitle();

    CMoreTabs* m_panes;
    bool m_closedPane = false;  // the close button left the property pane in the strip
};

} // namespace orbica::shell
