#include "reports/ui/CSearchCommand.h"

#include "catalogue/library/CLibraryFile.h"
#include "reports/search/SearchNotifier.h"
#include "reports/ui/CFindDialog.h"
#include "reports/ui/SearchTexts.h"
#include "reports/ui/UISearchListView.h"
#include "shell/PrivateMessages.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QTabWidget>

namespace orbica::search_ui {

// Worker progress (WM_USER+145): row in wParam, the text or none.
constexpr int WM_SEARCH_PROGRESS = 145;

namespace {

class ProgressEvent : public QEvent {
public:
    ProgressEvent(int row, std::optional<QString> text)
        : QEvent(shell::PrivateEventType(WM_SEARCH_PROGRESS)), row(row), text(std::move(text)) {}
    int row;
    std::optional<QString> text;
};

} // namespace

// Queues what the engine's threads report to the command's thread.
class SearchEventNotifier final : public SearchNotifier {
public:
    explicit SearchEventNotifier(QObject* receiver) : m_receiver(receiver) {}
    void WorkerProgress(int worker, const std::string& text) override
    {
        QCoreApplication::postEvent(m_receiver, new ProgressEvent(worker, QString::fromStdString(text)));
    }
    void WorkerFinished(int worker) override
    {
        QCoreApplication::postEvent(m_receiver, new ProgressEvent(worker, std::nullopt));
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
    if (m_findAction)
        m_findText = m_findAction->text();
}

CSearchCommand::~CSearchCommand()
{
    m_engine.reset(); // stops and joins before the notifier goes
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

void CSearchCommand::StartSearch()
{
    EnsurePane();
    SetStopState(true);
    m_engine = std::make_unique<CCatalogSearch>(m_criteria, m_notifier.get(), m_library);
    m_engine->SetHitLimit(m_hitLimit);
    if (m_pane) {
        m_pane->ShowContent(UISearchListView::MODE_TITLE | (UISearchListView::MODE_PROGRESS << 16),
                            QStringLiteral("%1 [\"%2\"]")
                                .arg(SearchText(TEXT_SEARCHING), QString::fromStdString(m_criteria.text)));
    }
    if (m_bottomBar) {
        m_bottomBar->show();
        if (auto* tabs = qobject_cast<QTabWidget*>(m_bottomBar->widget()))
            tabs->setCurrentWidget(m_pane);
    }
    m_engine->Start(); // without jobs the end notice is already queued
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

void CSearchCommand::SetStopState(bool stop)
{
    if (!m_findAction)
        return;
    m_findAction->setCheckable(true);
    m_findAction->setChecked(stop);
    m_findAction->setText(stop ? tr("Stop the search") : m_findText);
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
    QString summary = QStringLiteral(" %1 %2 %3")
                          .arg(hits.size())
                          .arg(SearchText(TEXT_HITS_FOUND), QString::fromStdString(m_engine->GetQuery()));
    if (m_engine->HitLimitReached())
        summary += QLatin1Char(' ') + SearchText(TEXT_LIMIT_REACHED);
    const int count = static_cast<int>(hits.size());
    if (m_pane) {
        m_pane->SetHits(hits);
        m_pane->ShowContent(UISearchListView::MODE_TITLE | (UISearchListView::MODE_RESULTS << 16), summary);
    }
    m_engine->SetStopFlag(1);
    m_engine.reset();
    emit searchFinished(count);
}

bool CSearchCommand::event(QEvent* event)
{
    if (event->type() == shell::PrivateEventType(WM_SEARCH_PROGRESS)) {
        auto* progress = static_cast<ProgressEvent*>(event);
        if (m_pane)
            m_pane->ShowWorkerLine(progress->row, progress->text);
        return true;
    }
    if (event->type() == shell::PrivateEventType(shell::WM_SEARCH_FINISHED)) {
        OnSearchFinished();
        return true;
    }
    return QObject::event(event);
}

} // namespace orbica::search_ui
