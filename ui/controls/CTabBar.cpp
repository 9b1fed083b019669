/*
 * Hosts the tabbed panes in a dockable bar and keeps the bar's title equal to that of the current
 * pane. The title is taken again after a pane is shown, a tab is clicked or a pane is closed while
 * others remain. Removing the last pane through the close button or RemovePropertyPage closes the
 * bar, and ShowItem shows it again.
 */
#include "ui/controls/CTabBar.h"

#include "ui/controls/CMoreTabs.h"
#include "ui/controls/ControlMessages.h"

namespace orbica::shell {

CTabBar::CTabBar(QWidget* parent) : CSizingControlBarCaption(CONTROL_ID, parent)
{
    setObjectName(QStringLiteral("TabBar"));
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_panes = new CMoreTabs(this);
    m_panes->setFocusPolicy(Qt::StrongFocus);
    m_panes->SetTabPadding(5);
    m_panes->LoadTabIcons(CMultiTab::ProgramTabIconsPath());
    setWidget(m_panes);
    sizes().horizontal.setHeight(DOCKED_HEIGHT);
}

void CTabBar::TakeCurrentTitle()
{
    QString title;
    // Without a current page title the old window title stays.
    if (m_panes->GetCurrentPageTitle(&title))
        setWindowTitle(title);
}

void CTabBar::ShowItem(int packed, qintptr lParam)
{
    if (isHidden())
        show();
    m_panes->ShowSelection(packed, lParam);
    TakeCurrentTitle();
    update();
}

bool CTabBar::HasPropertyPage() const { return m_closedPane || m_panes->HasPageOfType(panes::PANE_PROPERTIES); }

void CTabBar::RemovePropertyPage()
{
    const bool removed = m_panes->RemovePageOfType(panes::PANE_PROPERTIES);
    if (removed && m_panes->GetPageCount() == 0)
        close();
    else
        m_panes->update();
    m_closedPane = false;
}

void CTabBar::ClearPages() { m_panes->DeleteAllPages(); }

void CTabBar::OnCloseButton()
{
    // Closing the property page commits its edits; a refused value keeps it.
    const panes::UIBaseView* current = m_panes->page(m_panes->currentIndex());
    // Only the low byte of the pane type is compared. The commit must come before the removal,
    // while the page still exists; a nonzero answer leaves the pane open and paneClosed unsent.
    if (current && (current->GetPaneType() & 0xFF) == panes::PANE_PROPERTIES &&
        SendControlMessage(m_panes, WM_COMMIT_PAGES) != 0)
        return;
    m_panes->RemoveCurrentPage();
    m_closedPane = m_panes->HasPageOfType(panes::PANE_PROPERTIES);
    if (m_panes->GetPageCount() == 0) {
        close();
    } else {
        TakeCurrentTitle(); // the title of the pane shown now
        m_panes->update();
    }
    // Sent last, so receivers find the pane gone and the title already updated.
    emit paneClosed();
}

bool CTabBar::event(QEvent* event)
{
    if (PrivateMessageEvent::IsPrivate(event) && static_cast<PrivateMessageEvent*>(event)->message() == WM_TAB_CLICKED) {
        TakeCurrentTitle();
        static_cast<PrivateMessageEvent*>(event)->setResult(0);
        return true;
    }
    return CSizingControlBarCaption::event(event);
}

} // namespace orbica::shell
