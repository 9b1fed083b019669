// The search-result pane as a page of the bottom bar's tab container (pane
// type 1): the container lays it out and shows it; the page hands its show
// requests and the workers' progress lines (WM_USER+145) to the list view.
//
// ShowContent(value, lParam): for request 5 lParam is null or a const
// QString* (the title); other requests' lParam is not read.
// OnMessage(WM_JOB_MESSAGE, wParam row): its payload SearchProgressText is
// the worker's progress text, or none when that worker has ended; a job
// message without that payload is not the search's.
#pragma once

#include "ui/UIBaseView.h"

#include <QString>

#include <optional>

class QObject;
class QWidget;

namespace orbica::search_ui {

// The payload of a search worker's job message.
using SearchProgressText = std::optional<QString>;

class UISearchListView;

class CSearchResultPage : public panes::UIBaseView {
public:
    static constexpr int TAB_IMAGE = 5;
    static constexpr unsigned CAPTION_ID = 588;

    // owner: the container; mainWindow: where going to a hit is sent.
    CSearchResultPage(QWidget* owner, QObject* mainWindow);
    ~CSearchResultPage() override;

    UISearchListView* view() const { return m_view; }

    int ShowContent(int value, qintptr lParam) override;
    int GetPaneType() const override { return panes::PANE_SEARCH_RESULTS; }
    qintptr OnMessage(const shell::PrivateMessageEvent& message) override;
    int GetTabImage() const override { return TAB_IMAGE; }
    unsigned GetCaptionId() const override { return CAPTION_ID; }
    void Show(bool show) override;
    void SetRect(const QRect& rect) override;
    void GetTitleText(QString* out) const override;
    bool PreTranslateMessage(QWidget*, int) override { return false; }
    bool IsModified() const override { return false; }
    void GetCaption(QString* out) const override;

private:
    UISearchListView* m_view; // a child widget of the owner, deleted with the page
};

} // namespace orbica::search_ui
