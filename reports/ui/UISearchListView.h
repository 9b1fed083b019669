// The search-result pane: while a search runs, one progress line per worker;
// afterwards one row per hit (place, field, matched text) in the order of
// its own copy of the hits. A row leads to its hit: the main window selects
// the node (WM_SELECT_TREE_POSITION) and shows the folder and item
// (WM_PUSH_CONTENT_TO_PAGES); the
// row menu also opens the file or its folder on disk when they exist.
//
// Display modes: 255 nothing yet, 4 progress, 3 results.
#pragma once

#include "reports/search/SearchHit.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class CCatalogXmlDoc;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace orbica {
class LibraryLock;
}

namespace orbica::search_ui {

// The pairs of WM_PUSH_CONTENT_TO_PAGES (shell::PushedContent): (folder,
// item name) for the files pane and for the archive pane.
using FolderItemPair = std::pair<std::string, std::string>;

class UISearchListView : public QWidget {
    Q_OBJECT
public:
    static constexpr int MODE_NONE = 255;
    static constexpr int MODE_RESULTS = 3;
    static constexpr int MODE_PROGRESS = 4;
    static constexpr int MODE_TITLE = 5;
    static constexpr int PROGRESS_LINES = 5;      // shown when a search starts
    static constexpr int MAX_PROGRESS_LINES = 64; // one per worker, at most
    static constexpr int LIST_ID = 2307;
    static constexpr int STATUS_ID = 2308;
    static constexpr int NOTICE_ID = 2309;
    static constexpr unsigned ARCHIVE_ROW_COLOUR = 0xCC6600; // COLORREF: blue 0xCC, green 0x66, red 0

    // mainWindow receives the go-to messages (sent, on this thread).
    UISearchListView(QWidget* parent, QObject* mainWindow);

    // The library the rows name; lock guards it while rows are built.
    void SetCatalogDoc(const CCatalogXmlDoc* doc, LibraryLock* lock);
    // The pane keeps its own copy of the hits.
    void SetHits(std::vector<SearchHit> hits) { m_hits = std::move(hits); }
    const std::vector<SearchHit>& hits() const { return m_hits; }

    // request: low word 3 list the results, 4 show the progress lines, 5 take
    // the mode from the high word and text as the title.
    void ShowContent(int request, const QString& text = {});
    void SetMode(int mode);
    // A worker's progress line: its text, or std::nullopt when it has ended.
    void ShowWorkerLine(int row, const std::optional<QString>& text);

    int displayMode() const { return m_mode; }
    QString titleText() const { return m_title; }
    QTreeWidget* list() const { return m_list; }
    QLabel* statusLine() const { return m_status; }
    // The library changed under the hits (an entry enrolled again, moved or
    // deleted): they are dropped, and the status line says to search again.
    void DropOutOfDateHits();
    // The line under the results that names what the search could not
    // read; empty hides it.
    void SetNotice(const QString& text);
    QLabel* noticeLine() const { return m_notice; }
    // Goes to the hit of row (the double-click; fromMenu: the menu's form,
    // which takes the stored texts as they are).
    void GoToHit(int row, bool fromMenu = false);

private:
    void ShowRows();
    void UpdateVisibility();
    void OnContextMenu(const QPoint& position);

    QObject* m_mainWindow;
    const CCatalogXmlDoc* m_doc = nullptr;
    LibraryLock* m_lock = nullptr;
    std::vector<SearchHit> m_hits;
    QTreeWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_notice = nullptr;
    int m_mode = MODE_NONE;
    QString m_title;
};

} // namespace orbica::search_ui
