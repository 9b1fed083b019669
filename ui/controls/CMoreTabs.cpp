/*
 * Creates the two kinds of bottom pane on demand and routes selections and private messages to
 * them. The factories are shared by all containers and must be set before the first pane is asked
 * for. ShowSelection first makes sure the pane exists, then passes the content to the pages, and
 * last settles which one is current.
 */
#include "ui/controls/CMoreTabs.h"

#include "ui/controls/ControlMessages.h"

namespace orbica::shell {

namespace {

CMoreTabs::PaneFactory& Factory()
{
    static CMoreTabs::PaneFactory factory;
    return factory;
}

CMoreTabs::PaneFactory& PropertyFactory()
{
    static CMoreTabs::PaneFactory factory;
    return factory;
}

} // namespace

void CMoreTabs::SetPaneFactory(PaneFactory factory) { Factory() = std::move(factory); }
void CMoreTabs::SetPropertyPaneFactory(PaneFactory factory) { PropertyFactory() = std::move(factory); }

CMoreTabs::CMoreTabs(QWidget* parent) : CMultiTab(parent) { setObjectName(QStringLiteral("CMoreTabs")); }

int CMoreTabs::ActivatePageOfType(int type)
{
    int index = IndexOfType(type);
    if (index >= 0)
        return index;
    type &= 0xFF;
    if (type != panes::PANE_PROPERTIES && type != panes::PANE_SEARCH_RESULTS)
        return -1;
    panes::UIBaseView* page = nullptr;
    // Once a property factory is set its answer is final: if it returns null, the general factory
    // is not tried.
    if (type == panes::PANE_PROPERTIES && PropertyFactory())
        page = PropertyFactory()(type, this);
    else if (Factory())
        page = Factory()(type, this);
    if (!page)
        return -1;
    page->SetRect(rect());
    AppendPage(page);
    // The second page makes the strip appear, so both pages must shrink from the full area they
    // were given.
    if (GetPageCount() == 2)
        LayoutPages();
    return GetPageCount() - 1;
}

void CMoreTabs::ShowSelection(int packed, qintptr lParam)
{
    const int before = GetPageCount();
    const int previous = m_current;
    const int index = ActivatePageOfType(packed & 0xFF);
    // Drops the type byte and moves the second byte down: 0x00050301 asks for type 1 and passes on
    // 0x00050003.
    const int value = (packed & ~0xFFFF) | ((packed >> 8) & 0xFF);
    // Loops over a copy, whose iterators stay valid if ShowContent changes m_pages.
    for (panes::UIBaseView* page : QList<panes::UIBaseView*>(m_pages))
        if (page)
            page->ShowContent(value, lParam);
    // Only a page created by this call becomes current; a request for an existing one leaves the
    // selected tab alone.
    if (index >= 0 && GetPageCount() > before)
        m_current = index;
    else if (GetPageCount() > 0 && (m_current < 0 || m_current >= GetPageCount()))
        m_current = 0;
    if (m_current != previous || GetPageCount() > 1) {
        ShowCurrentPage();
        update();
    }
}

bool CMoreTabs::event(QEvent* event)
{
    if (!PrivateMessageEvent::IsPrivate(event))
        return CMultiTab::event(event);
    auto* message = static_cast<PrivateMessageEvent*>(event);
    switch (message->message()) {
    case WM_PAGE_LOADED:
    case WM_COMMIT_PAGES:
    case WM_RESET_PAGES:
        message->setResult(BroadcastMessage(message->message(), message->wParam(), message->lParam()));
        return true;
    case WM_JOB_MESSAGE:
        BroadcastMessage(message->message(), message->wParam(), message->lParam());
        message->setResult(0);
        return true;
    default:
        return CMultiTab::event(event);
    }
}

} // namespace orbica::shell
