/*
 * Shows a search in one tree widget, first as progress lines and later as rows of hits, with a
 * status line in its place when there are none. ShowContent picks the mode, SetMode resets the
 * columns, ShowRows fills the rows from m_hits, and UpdateVisibility then chooses between list and
 * status line. Row i stands for m_hits[i]; GoToHit and OnContextMenu rely on this, so the rows
 * must not be sorted or removed on their own. SetCatalogDoc and SetHits have to come before the
 * request that lists results.
 */
#include "reports/ui/UISearchListView.h"

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/LibraryLock.h"
#include "catalogue/settings/CUISettingXml.h"
#include "ui/InterfaceText.h"
#include "reports/search/SearchResultText.h"
#include "reports/ui/SearchTexts.h"
#include "ui/PrivateMessages.h"
#include "ui/ProgramGlobals.h"
#include "ui/controls/OneLineText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <mutex>

namespace orbica::search_ui {

namespace {

constexpr int COMMAND_OPEN = 769;
constexpr int COMMAND_GO_TO = 770;
constexpr int COMMAND_EXPLORE = 771;

QColor ArchiveColour()
{
    // Red is in the lowest byte, while QColor takes red first: 0xCC6600 becomes (0, 102, 204).
    const unsigned c = UISearchListView::ARCHIVE_ROW_COLOUR; // 0x00BBGGRR
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

UISearchListView::UISearchListView(QWidget* parent, QObject* mainWindow) : QWidget(parent), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("UISearchListView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ctl%1").arg(LIST_ID));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The arrow follows a click on a heading, the rows keep the hits' order.
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(true);
    m_list->header()->setStretchLastSection(true);
    m_status = new QLabel(SearchText(TEXT_NO_HITS), this);
    m_status->setObjectName(QStringLiteral("ctl%1").arg(STATUS_ID));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setTextFormat(Qt::PlainText);
    // Without the fill the label would not paint the white Window colour set below.
    m_status->setAutoFillBackground(true);
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_status->setPalette(palette);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("ctl%1").arg(NOTICE_ID));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_list);
    layout->addWidget(m_status);
    layout->addWidget(m_notice);
    // The list and the status line wait for a ShowContent request, the notice for a SetNotice call
    // with a text.
    m_list->hide();
    m_status->hide();
    m_notice->hide();

    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { GoToHit(m_list->indexOfTopLevelItem(item)); });
    connect(m_list, &QWidget::customContextMenuRequested, this, &UISearchListView::OnContextMenu);
}

// Both pointers are borrowed: the view neither copies nor deletes what they point to, so both must
// stay valid while it uses them. Without a document the pane stays blank; without a lock the rows
// are built unguarded.
void UISearchListView::SetCatalogDoc(const CCatalogXmlDoc* doc, LibraryLock* lock)
{
    m_doc = doc;
    m_lock = lock;
}

// The old rows go first, as they mean nothing under the other mode's columns. Headings and widths
// are read from the settings again at each call for the results mode.
void UISearchListView::SetMode(int mode)
{
    m_mode = mode;
    m_list->clear();
    if (mode == MODE_RESULTS) {
        QStringList headings;
        std::vector<ListColumnDef> columns;
        CUISettingXml().GetListColumns("UISearchListView", &columns);
        for (const ListColumnDef& column : columns)
            headings << QString::fromStdString(column.heading);
        // ShowRows fills three columns, so missing headings are padded: one configured column
        // gives three, two of them blank.
        while (headings.size() < 3)
            headings << QString();
        m_list->setColumnCount(static_cast<int>(headings.size()));
        m_list->setHeaderLabels(headings);
        for (int i = 0; i < static_cast<int>(columns.size()); ++i)
            if (columns[i].width > 0)
                m_list->setColumnWidth(i, columns[i].width);
    } else if (mode == MODE_PROGRESS) {
        m_list->setColumnCount(1);
        m_list->setHeaderLabels({SearchText(TEXT_PROGRESS_HEADING)});
    }
}

void UISearchListView::ShowContent(int request, const QString& text)
{
    // The bottom bar hands the property pane's requests to every page: they
    // leave what this pane shows as it is.
    const int code = request & 0xFFFF;
    if (code != MODE_RESULTS && code != MODE_PROGRESS && code != MODE_TITLE)
        return;
    // Hiding comes before the document test, so that a pane without a document shows neither list
    // nor status line.
    m_list->hide();
    m_status->hide();
    if (!m_doc)
        return;
    // 0x30005 gives code 5 and mode 3: the title is stored and the rows are listed. 0x50005 gives
    // mode 5, which changes only the title; UpdateVisibility then brings back what was hidden
    // above.
    const int mode = code == MODE_TITLE ? (request >> 16) & 0xFFFF : code;
    if (mode != m_mode && mode != MODE_TITLE)
        SetMode(mode);
    if (code == MODE_TITLE)
        m_title = text;
    if (mode == MODE_RESULTS) {
        ShowRows();
    } else if (mode == MODE_PROGRESS) {
        // A new search runs: the last one's hits are gone from the pane.
        m_hits.clear();
        m_list->clear();
        for (int i = 0; i < PROGRESS_LINES; ++i)
            m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{QString()}));
    } else if (mode != MODE_TITLE) {
        // Another mode in the high word, such as 255, also drops the title stored just above.
        m_title.clear();
    }
    UpdateVisibility();
}

// Separate from the display mode: ShowContent and SetMode leave the notice alone, so it stays
// until the next call here.
void UISearchListView::SetNotice(const QString& text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

void UISearchListView::ShowRows()
{
    m_list->clear();
    m_status->setText(SearchText(TEXT_NO_HITS));
    std::vector<SearchResultRow> rows;
    {
        // The lock is held just while the rows are built from the document. The rows hold their
        // own strings, so the list items can be made after its release. With no lock set, the
        // guard stays empty.
        std::unique_lock<LibraryLock> guard;
        if (m_lock)
            guard = std::unique_lock<LibraryLock>(*m_lock);
        // Field names in the interface language's tables.
        const SearchFieldNames names{&shell::UIGeneralXMLNameDesc, &shell::UICDPartXMLFullNames,
                                     &shell::ArchivePartXMLFullNames};
        rows = BuildSearchResultRows(*m_doc, m_hits, SearchText(TEXT_LIBRARY).toStdString(), names);
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    const QColor archive = ArchiveColour();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(QStringList{orbica::ui::OneLineText(QString::fromStdString(rows[i].place)),
                                                     QString::fromStdString(rows[i].field),
                                                     orbica::ui::OneLineText(QString::fromStdString(rows[i].text))});
        // The same index serves both vectors, so BuildSearchResultRows has to return one row per
        // hit, in the order of the hits.
        if (m_hits[i].inArchive)
            for (int column = 0; column < 3; ++column)
                item->setForeground(column, archive);
        items.append(item);
    }
    m_list->addTopLevelItems(items);
}

void UISearchListView::DropOutOfDateHits()
{
    // During progress, or when nothing is listed, the present display stays, so a search without
    // hits keeps its own status text. The text set below lasts until ShowRows puts the usual one
    // back.
    if (m_mode != MODE_RESULTS || m_hits.empty())
        return;
    m_hits.clear();
    m_list->clear();
    m_status->setText(shell::InterfaceText(9552, "The library has changed since this search: search again."));
    UpdateVisibility();
}

void UISearchListView::UpdateVisibility()
{
    // Judged by the rows in the list, not by m_hits, so callers must fill or clear the list before
    // calling this.
    const bool noHits = m_mode == MODE_RESULTS && m_list->topLevelItemCount() == 0;
    m_status->setVisible(noHits);
    m_status->setEnabled(noHits);
    m_list->setVisible(!noHits && (m_mode == MODE_RESULTS || m_mode == MODE_PROGRESS));
    m_list->setEnabled(!noHits);
}

// Only a text can add lines: with five lines, row 7 adds three to make eight. A row of 64 or more
// adds none beyond the first five, finds no item and is ignored. An end notice for a line that
// does not exist is dropped too.
void UISearchListView::ShowWorkerLine(int row, const std::optional<QString>& text)
{
    if (m_mode != MODE_PROGRESS)
        return;
    if (text && m_list->topLevelItemCount() == 0)
        for (int i = 0; i < PROGRESS_LINES; ++i)
            m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{QString()}));
    // As many lines as the machine runs workers.
    while (text && row >= m_list->topLevelItemCount() && row < MAX_PROGRESS_LINES)
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{QString()}));
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return;
    if (text) {
        item->setText(0, *text);
    } else {
        const QString last = item->text(0);
        // The worker's last text stays, with the done mark after it; a blank line stays blank.
        // Both values go in at one pass, so a "%2" within the last text is not replaced.
        item->setText(0, last.isEmpty() ? QString() : QStringLiteral("%1   ---  %2.").arg(last, SearchText(TEXT_WORKER_DONE)));
    }
}

void UISearchListView::GoToHit(int row, bool fromMenu)
{
    // Rows are hits only while the results show (not the progress lines).
    if (m_mode != MODE_RESULTS || row < 0 || static_cast<size_t>(row) >= m_hits.size())
        return;
    const SearchHit& hit = m_hits[static_cast<size_t>(row)];
    shell::SendPrivateMessageCarrying(m_mainWindow, shell::WM_SELECT_TREE_POSITION, hit.categoryPath.Get(), 0,
                                      hit.entryNumber);
    // The double-click passes true here and the menu false. The result holds a pair for the files
    // pane and one for the archive pane, and both travel in one message.
    HitTarget target = GetHitTarget(hit, !fromMenu);
    shell::SendPrivateMessageCarrying(m_mainWindow, shell::WM_PUSH_CONTENT_TO_PAGES,
                                      shell::PushedContent{target.listPair, target.archivePair});
}

void UISearchListView::OnContextMenu(const QPoint& position)
{
    if (m_mode != MODE_RESULTS || !m_doc)
        return;
    // The menu acts on the current row; position only decides where it opens. With no current item
    // the row is -1 and no menu appears.
    QTreeWidgetItem* item = m_list->currentItem();
    const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
    if (row < 0 || static_cast<size_t>(row) >= m_hits.size())
        return;
    std::string location;
    std::string full;
    {
        std::unique_lock<LibraryLock> guard;
        if (m_lock)
            guard = std::unique_lock<LibraryLock>(*m_lock);
        // The paths are copied out under the lock, which is free again before the disk is checked
        // and the menu waits for a choice.
        full = GetHitDiskPath(*m_doc, m_hits[static_cast<size_t>(row)], &location);
    }
    QString file = QString::fromStdString(full);
    QString folder;
    bool canOpen = false;
    // An existing file enables both Open and the folder command. If it is missing but location
    // exists, only the folder command is left beside Go to; if neither exists, Go to stands alone.
    if (!full.empty() && QFileInfo::exists(file)) {
        canOpen = true;
        folder = QFileInfo(file).absolutePath();
    } else if (!location.empty() && QFileInfo::exists(QString::fromStdString(location))) {
        folder = QString::fromStdString(location);
    }
    QMenu menu(this);
    QAction* open = menu.addAction(shell::InterfaceText(9553, "Open"));
    open->setData(COMMAND_OPEN);
    open->setEnabled(canOpen);
    QAction* goTo = menu.addAction(shell::InterfaceText(9554, "Go to"));
    goTo->setData(COMMAND_GO_TO);
    menu.setDefaultAction(goTo);
    QAction* explore = menu.addAction(shell::InterfaceText(9555, "Open the folder"));
    explore->setData(COMMAND_EXPLORE);
    explore->setEnabled(!folder.isEmpty());
    // This runs its own event loop until the menu closes, and returns null when nothing was
    // chosen.
    QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(position));
    if (!chosen)
        return;
    switch (chosen->data().toInt()) {
    case COMMAND_OPEN: QDesktopServices::openUrl(QUrl::fromLocalFile(file)); break;
    // GoToHit tests mode and row again, which matters because the hits can be dropped while the
    // menu is open.
    case COMMAND_GO_TO: GoToHit(row, true); break;
    case COMMAND_EXPLORE: QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); break;
    default: break;
    }
}

} // namespace orbica::search_ui
