// The main window's Find command: the criteria block that lives as long as
// the program, the find dialog, the running engine and the result pane in
// the bottom bar.
//
// Find while a search runs asks it to stop; Find while it is stopping does
// nothing; otherwise the dialog opens on the criteria (scope: the category
// selected in the library tree) and, confirmed with a text, a new engine
// starts. Workers report through queued events to this object; the end
// notice (WM_USER+140) is posted, so it never reaches a deleted object. At
// the end the pane gets its own copy of the hits and the engine is deleted.
#pragma once

#include "reports/search/CCatalogSearch.h"
#include "reports/search/SearchCriteria.h"

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDockWidget;

namespace orbica {
class CSettingsStore;
}

namespace orbica::search_ui {

class UISearchListView;
class SearchEventNotifier;

class CSearchCommand : public QObject {
    Q_OBJECT
public:
    // mainWindow: receives the pane's go-to messages and owns this object;
    // bottomBar: where the pane is shown; findAction: shows the stop state.
    CSearchCommand(QWidget* mainWindow, const SearchLibrary& library, CSettingsStore* settings,
                   QDockWidget* bottomBar, QAction* findAction);
    ~CSearchCommand() override;

    // The selected node of the library tree as the dialog shows it, and its
    // category numbers (empty: the library root).
    void SetSelectionSource(std::function<QString()> pathText, std::function<std::vector<uint16_t>()> categoryPath);
    // Opens the dialog modally; tests replace it (true: confirmed).
    void SetDialogRunner(std::function<bool(SearchCriteria*, const QString&, const std::vector<uint16_t>&)> runner);
    // The picture and toolbar text of the find button while a search runs.
    void SetStopLook(const QIcon& icon, const QString& iconText);

    // The Find command.
    void OnFind();
    // Stops a running search and waits for it (the library is closing).
    void StopAndWait();
    // The library changed: the hits listed may name what is no longer there.
    void LibraryChanged();

    bool IsRunning() const { return m_engine && m_engine->IsRunning(); }
    SearchCriteria& criteria() { return m_criteria; }
    // The result pane as it now exists (null before the first search, or
    // after its page was closed).
    UISearchListView* pane() const;
    // Most hits a search keeps.
    void SetHitLimit(size_t limit) { m_hitLimit = limit; }

signals:
    // A search ended and its hits are listed.
    void searchFinished(int hitCount);

protected:
    bool event(QEvent* event) override;

private:
    // Bottom-bar requests: page type 1, request 5, the mode in the high word.
    static constexpr int SHOW_PROGRESS = 0x40501;
    static constexpr int SHOW_RESULTS = 0x30501;

    void EnsurePane();
    // The result pane, made when missing.
    UISearchListView* Pane();
    void ShowInBottomBar(int packed, const QString& text);
    void StartSearch();
    void OnSearchFinished();
    void SetStopState(bool stop);

    QWidget* m_mainWindow;
    SearchLibrary m_library;
    CSettingsStore* m_settings;
    QPointer<QDockWidget> m_bottomBar;
    QPointer<QAction> m_findAction;
    SearchCriteria m_criteria;                    // lives until exit
    std::unique_ptr<SearchEventNotifier> m_notifier;
    std::unique_ptr<CCatalogSearch> m_engine;     // the running or last search
    UISearchListView* m_pane = nullptr;           // without the main window's bottom bar: owned by its Qt parent
    bool m_showsStop = false;                     // the action shows the stop state
    QString m_idleText;                           // the action's looks while idle, taken when the stop
    QString m_idleIconText;                       // state begins (the menu names the action after
    QIcon m_idleIcon;                             // this object is made)
    QIcon m_stopIcon;
    QString m_stopIconText;
    size_t m_hitLimit = CCatalogSearch::DEFAULT_HIT_LIMIT;
    std::function<QString()> m_pathText;
    std::function<std::vector<uint16_t>()> m_categoryPath;
    std::function<bool(SearchCriteria*, const QString&, const std::vector<uint16_t>&)> m_dialogRunner;
};

} // namespace orbica::search_ui
