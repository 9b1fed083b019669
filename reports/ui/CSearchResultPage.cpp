/*
 * Lets the bottom bar's container drive the list view through the page interface: show requests,
 * worker messages, visibility and geometry are passed on to the view, and the title is read back
 * from it. The page keeps no search state of its own; mode, title and hits live in the view.
 */
#include "reports/ui/CSearchResultPage.h"

#include "reports/ui/SearchTexts.h"
#include "reports/ui/UISearchListView.h"
#include "ui/PrivateMessages.h"

#include <optional>

namespace orbica::search_ui {

CSearchResultPage::CSearchResultPage(QWidget* owner, QObject* mainWindow)
    : m_view(new UISearchListView(owner, mainWindow))
{
}

// Deleting the view also takes it off the owner's child list, so the owner does not delete it a
// second time.
CSearchResultPage::~CSearchResultPage() { delete m_view; }

int CSearchResultPage::ShowContent(int value, qintptr lParam)
{
    // Only a title request carries a text of ours; the other requests of the
    // container's pages carry values of their own.
    const QString* text = (value & 0xFFFF) == UISearchListView::MODE_TITLE ? reinterpret_cast<const QString*>(lParam)
                                                                           : nullptr;
    m_view->ShowContent(value, text ? *text : QString());
    return 1;
}

qintptr CSearchResultPage::OnMessage(const shell::PrivateMessageEvent& message)
{
    // An ended worker still comes as a non-null pointer, to an empty optional, so it passes the
    // null test and reaches the view.
    const SearchProgressText* text =
        message.message() == shell::WM_JOB_MESSAGE ? message.payload<SearchProgressText>() : nullptr;
    if (!text)
        return 0;
    m_view->ShowWorkerLine(static_cast<int>(message.wParam()), *text);
    return 1;
}

void CSearchResultPage::Show(bool show) { m_view->setVisible(show); }

void CSearchResultPage::SetRect(const QRect& rect) { m_view->setGeometry(rect); }

void CSearchResultPage::GetTitleText(QString* out) const { *out = m_view->titleText(); }

void CSearchResultPage::GetCaption(QString* out) const { *out = SearchText(TEXT_PANE_CAPTION); }

} // namespace orbica::search_ui
