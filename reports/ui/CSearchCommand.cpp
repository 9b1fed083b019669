#include "reports/ui/CSearchCommand.h"

#include "catalogue/library/CLibraryFile.h"
#include "reports/search/SearchNotifier.h"
#include "reports/ui/CFindDialog.h"
#include "ui/InterfaceText.h"
#include "reports/ui/CSearchResultPage.h"
#include "reports/ui/SearchTexts.h"
#include "reports/ui/UISearchListView.h"
#include "ui/PrivateMessages.h"
#include "ui/controls/CMoreTabs.h"
#include "ui/controls/CTabBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QTabWidget>

namespace orbica::search_ui {

namespace {

// The notice under the results: a heading and one line per stream (the
// first few, then how many more).
QString UnreadableNotice(const std::vector<UnreadableStream>& streams)
{
    constexpr size_t MAX_LINES = 10;
    if (streams.empty())
        return {};
    QString text = SearchText(TEXT_UNREADABLE);
    for (size_t i = 0; i < streams.size() && i < MAX_LINES; ++i)
        text += QStringLiteral("\n") + QString::fromStdString(DescribeUnreadableStream(streams[i]));
    if (streams.size() > MAX_LINES)
        text += QStringLiteral("\n(+%1)").arg(streams.size() - MAX_LINES);
    return text;
}

} // namespace

// Queues what the engine's threads report to the command's thread: a
// worker's progress as a job message (wParam its row) carrying its text.
class SearchEventNotifier final : public SearchNotifier {
public:
    explicit SearchEventNotifier(QObject* receiver) : m_receiver(receiver) {}
    void WorkerProgress(int worker, const std::string& text) override
    {
        shell::PostPrivateMessageCarrying(m_receiver, shell::WM_JOB_MESSAGE,
                                          SearchProgressText(QString::fromStdString(text)), static_cast<quintptr>(worker));
    }
    void WorkerFinished(int worker) override
    {
        shell::PostPrivateMessageCarrying(m_receiver, shell::WM_JOB_MESSAGE, SearchProgressText(),
                                          static_cast<quintptr>(worker));
    }
    void SearchEnded(size_t, bool) override
    {
        QCoreApplication::postEvent(m_receiver, new shell::PrivateMessageEvent(shell::WM_SEARCH_FINISHED));
    }

private:
    QObject* m_receiver; // outlives the engine (the engine is deleted first)
};

CSearchCommand::CSearchCommand(QWidget* mainWindow, const SearchLibrary& library, CSettingsStore* settings,
                               QDockWidget* bottomBar, QAction* findAction)
    : QObject(mainWindow),
      m_mainWindow(mainWindow),
      m_library(library),
      m_settings(settings),
      m_bottomBar(bottomBar),
      m_findAction(findAction),
      m_notifier(std::make_unique<SearchEventNotifier>(this))
{
    setObjectName(QStringLiteral("CSearchCommand"));
    // The bottom bar's container makes the result page when it is first needed.
    QObject* window = mainWindow;
    SearchLibrary known = library;
    shell::CMoreTabs::SetPaneFactory([window, known](int type, QWidget* owner) -> panes::UIBaseView* {
        if (type != panes::PANE_SEARCH_RESULTS)
            return nullptr;
        auto* page = new CSearchResultPage(owner, window);
        page->view()->SetCatalogDoc(known.library ? &known.library->GetCatalogDoc() : nullptr, known.lock);
        return page;
    });
}

CSearchCommand::~CSearchCommand()
{
    m_engine.reset(); // stops and joins before the notifier goes
    shell::CMoreTabs::SetPaneFactory({});
    SetSearchTextSource({}); // the main window's texts go with it
}

void CSearchCommand::SetSelectionSource(std::function<QString()> pathText,
                                        std::function<std::vector<uint16_t>()> categoryPath)
{
    m_pathText = std::move(pathText);
    m_categoryPath = std::move(categoryPath);
}

void CSearchCommand::SetDialogRunner(
    std::function<bool(SearchCriteria*, const QString&, const std::vector<uint16_t>&)> runner)
{
    m_dialogRunner = std::move(runner);
}

void CSearchCommand::OnFind()
{
    if (m_engine && m_engine->IsRunning()) {
        if (m_engine->GetStopFlag() == 0)
            m_engine->SetStopFlag(1);
        return; // stopping: the end notice follows
    }
    m_engine.reset();
    if (!m_library.library || !m_library.library->IsOpen())
        return;
    const std::vector<uint16_t> selected = m_categoryPath ? m_categoryPath() : std::vector<uint16_t>();
    const QString pathText = m_pathText ? m_pathText() : QString();
    m_criteria.scope = selected;
    bool confirmed = false;
    if (m_dialogRunner) {
        confirmed = m_dialogRunner(&m_criteria, pathText, selected);
    } else {
        CFindDialog dialog(&m_criteria, m_settings, pathText, selected, m_mainWindow);
        confirmed = dialog.exec() == QDialog::Accepted;
    }
    if (!confirmed || QString::fromStdString(m_criteria.text).trimmed().isEmpty())
        return;
    StartSearch();
}

void CSearchCommand::LibraryChanged()
{
    if (UISearchListView* shown = pane())
        shown->DropOutOfDateHits();
}

void CSearchCommand::StartSearch()
{
    SetStopState(true);
    if (UISearchListView* view = pane())
        view->SetNotice({}); // the notice of the last search goes with its results
    m_engine = std::make_unique<CCatalogSearch>(m_criteria, m_notifier.get(), m_library);
    m_engine->SetHitLimit(m_hitLimit);
    const QString title =
        QStringLiteral("%1 [\"%2\"]").arg(SearchText(TEXT_SEARCHING), QString::fromStdString(m_criteria.text));
    ShowInBottomBar(SHOW_PROGRESS, title);
    m_engine->Start(); // without jobs the end notice is already queued
}

void CSearchCommand::ShowInBottomBar(int packed, const QString& text)
{
    // The main window's bottom bar shows its page of type 1 and hands it the
    // request; a plain docking bar gets the pane as a tab or as its widget.
    if (auto* bar = qobject_cast<shell::CTabBar*>(m_bottomBar.data())) {
        bar->ShowItem(packed, reinterpret_cast<qintptr>(&text));
        shell::CMoreTabs* tabs = bar->panes();
        const int index = tabs->IndexOfType(panes::PANE_SEARCH_RESULTS);
        if (index >= 0 && index != tabs->currentIndex()) {
            tabs->setCurrentIndex(index);
            tabs->ShowCurrentPage();
        }
        return;
    }
    UISearchListView* view = Pane();
    const int value = (packed & ~0xFFFF) | ((packed >> 8) & 0xFF);
    view->ShowContent(value, text);
    if (m_bottomBar) {
        m_bottomBar->show();
        if (auto* tabs = qobject_cast<QTabWidget*>(m_bottomBar->widget()))
            tabs->setCurrentWidget(view);
    }
}

UISearchListView* CSearchCommand::pane() const
{
    if (auto* bar = qobject_cast<shell::CTabBar*>(m_bottomBar.data())) {
        auto* page = dynamic_cast<CSearchResultPage*>(bar->panes()->FindPageByType(panes::PANE_SEARCH_RESULTS));
        return page ? page->view() : nullptr;
    }
    return m_pane;
}

UISearchListView* CSearchCommand::Pane()
{
    if (auto* bar = qobject_cast<shell::CTabBar*>(m_bottomBar.data()))
        bar->panes()->ActivatePageOfType(panes::PANE_SEARCH_RESULTS); // a closed page is made again
    else
        EnsurePane();
    return pane();
}

void CSearchCommand::EnsurePane()
{
    if (m_pane)
        return;
    QWidget* host = m_bottomBar ? m_bottomBar->widget() : nullptr;
    if (auto* tabs = qobject_cast<QTabWidget*>(host)) {
        m_pane = new UISearchListView(tabs, m_mainWindow);
        tabs->addTab(m_pane, SearchText(TEXT_PANE_CAPTION));
    } else if (m_bottomBar && !host) {
        m_pane = new UISearchListView(m_bottomBar, m_mainWindow);
        m_bottomBar->setWidget(m_pane);
    } else {
        m_pane = new UISearchListView(m_mainWindow, m_mainWindow);
        m_pane->setWindowFlag(Qt::Tool);
    }
    m_pane->SetCatalogDoc(m_library.library ? &m_library.library->GetCatalogDoc() : nullptr, m_library.lock);
}

void CSearchCommand::SetStopLook(const QIcon& icon, const QString& iconText)
{
    m_stopIcon = icon;
    m_stopIconText = iconText;
    if (m_showsStop && m_findAction) {
        if (!icon.isNull())
            m_findAction->setIcon(icon);
        if (!iconText.isEmpty())
            m_findAction->setIconText(iconText);
    }
}

void CSearchCommand::SetStopState(bool stop)
{
    if (!m_findAction || stop == m_showsStop)
        return;
    m_findAction->setCheckable(true);
    m_findAction->setChecked(stop);
    if (stop) {
        m_idleText = m_findAction->text();
        m_idleIconText = m_findAction->iconText();
        m_idleIcon = m_findAction->icon();
        m_findAction->setText(shell::InterfaceText(9551, "Stop the search"));
        if (!m_stopIcon.isNull())
            m_findAction->setIcon(m_stopIcon);
        if (!m_stopIconText.isEmpty())
            m_findAction->setIconText(m_stopIconText);
    } else {
        m_findAction->setText(m_idleText);
        m_findAction->setIconText(m_idleIconText);
        m_findAction->setIcon(m_idleIcon);
    }
    m_showsStop = stop;
}

void CSearchCommand::StopAndWait()
{
    if (!m_engine)
        return;
    m_engine->SetStopFlag(1);
    m_engine.reset(); // joins; the end notice, if queued, finds no engine
    SetStopState(false);
}

void CSearchCommand::OnSearchFinished()
{
    if (!m_engine || m_engine->IsRunning())
        return; // a notice of a search already deleted
    m_engine->DetachControllerThread();
    SetStopState(false);
    const std::vector<SearchHit>& hits = m_engine->GetHits();
    QString summary = HitsFoundSummary(hits.size(), QString::fromStdString(m_engine->GetQuery()));
    if (m_engine->HitLimitReached())
        summary += QLatin1Char(' ') + SearchText(TEXT_LIMIT_REACHED);
    const int count = static_cast<int>(hits.size());
    if (UISearchListView* view = Pane()) {
        view->SetHits(hits);
        view->SetNotice(UnreadableNotice(m_engine->GetUnreadableStreams()));
    }
    ShowInBottomBar(SHOW_RESULTS, summary);
    m_engine->SetStopFlag(1);
    m_engine.reset();
    emit searchFinished(count);
}

bool CSearchCommand::event(QEvent* event)
{
    // A job message without the search's text is not worker progress.
    auto* message = event->type() == shell::PrivateEventType(shell::WM_JOB_MESSAGE)
                        ? dynamic_cast<shell::PrivateMessageEvent*>(event)
                        : nullptr;
    if (const SearchProgressText* text = message ? message->payload<SearchProgressText>() : nullptr) {
        if (auto* bar = qobject_cast<shell::CTabBar*>(m_bottomBar.data()))
            bar->panes()->BroadcastMessage(*message); // the container relays it to its pages
        else if (UISearchListView* view = pane())
            view->ShowWorkerLine(static_cast<int>(message->wParam()), *text);
        return true;
    }
    if (event->type() == shell::PrivateEventType(shell::WM_SEARCH_FINISHED)) {
        OnSearchFinished();
        return true;
    }
    return QObject::event(event);
}

} // namespace orbica::search_ui
