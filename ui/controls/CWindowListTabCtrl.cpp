/*
 * Swaps groups of widgets as the current tab changes, whether by click or by call. A click reaches
 * OnCurrentChanged through currentChanged; SelectTab silences that slot and does the hiding and
 * showing itself. Both paths record the result in m_shownTab, which tells the next click what to
 * hide.
 */
#include "ui/controls/CWindowListTabCtrl.h"

#include <QEvent>

namespace orbica::shell {

CWindowListTabCtrl::CWindowListTabCtrl(QWidget* parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("CWindowListTabCtrl"));
    setDrawBase(false);
    setExpanding(false);
    connect(this, &QTabBar::currentChanged, this, &CWindowListTabCtrl::OnCurrentChanged);
}

CWindowListTabCtrl::~CWindowListTabCtrl() { FreeWindowLists(); }

bool CWindowListTabCtrl::AddWindow(QWidget* window, int tab)
{
    if (tab < 0 || tab >= count())
        return false;
    m_windows[tab].append(window);
    if (window)
        window->hide();
    return true;
}

int CWindowListTabCtrl::SelectTab(int tab)
{
    const int previous = currentIndex();
    if (previous == tab)
        return previous;
    // setCurrentIndex emits currentChanged before it returns; the flag keeps OnCurrentChanged from
    // switching the widgets as well.
    m_selecting = true;
    setCurrentIndex(tab);
    m_selecting = false;
    ShowTabWindows(previous, false);
    // Reads the index back because QTabBar ignores one out of range: SelectTab(9) on three tabs
    // hides and reshows the old group.
    ShowTabWindows(currentIndex(), true);
    m_shownTab = currentIndex();
    return previous;
}

bool CWindowListTabCtrl::ShowTabWindows(int tab, bool show)
{
    auto group = m_windows.constFind(tab);
    if (group == m_windows.constEnd())
        return false;
    for (const QPointer<QWidget>& window : *group)
        if (window)
            window->setVisible(show);
    return true;
}

bool CWindowListTabCtrl::EnableTabWindows(int tab, bool enable)
{
    auto group = m_windows.constFind(tab);
    if (group == m_windows.constEnd())
        return false;
    for (const QPointer<QWidget>& window : *group)
        if (window)
            window->setEnabled(enable);
    return true;
}

void CWindowListTabCtrl::FreeWindowLists() { m_windows.clear(); }

void CWindowListTabCtrl::RemoveWindow(QWidget* window)
{
    for (auto& group : m_windows)
        group.removeAll(window);
}

QList<QWidget*> CWindowListTabCtrl::windowsOf(int tab) const
{
    QList<QWidget*> windows;
    // A tab without a group gives an empty list; a widget deleted meanwhile appears as a null
    // entry.
    for (const QPointer<QWidget>& window : m_windows.value(tab))
        windows.append(window.data());
    return windows;
}

void CWindowListTabCtrl::OnCurrentChanged(int tab)
{
    if (m_selecting)
        return;
    // A click: the old tab's widgets go first, then the new tab's show.
    if (m_shownTab != tab)
        ShowTabWindows(m_shownTab, false);
    // Removing the last tab gives -1, which has no group, so nothing is shown.
    ShowTabWindows(tab, true);
    m_shownTab = tab;
}

void CWindowListTabCtrl::changeEvent(QEvent* event)
{
    QTabBar::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        for (int i = 0; i < count(); ++i)
            EnableTabWindows(i, isEnabled());
}

} // namespace orbica::shell
