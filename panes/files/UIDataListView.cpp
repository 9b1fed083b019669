/*
 * Shows the files and folders of one catalogue entry, or of a drive, as a flat list and turns
 * clicks and keys into actions. ShowContent hands the entry's document to m_logic,
 * LoadFolderByNames then lists a folder, and AfterListing brings the model, status bar, player,
 * thumbnail page and folder tree into line with it. The rows live in m_logic alone, so a new
 * listing or order must be followed by a Refresh of the model. Changed own names wait in m_logic
 * until a save succeeds, and the main window is told when that state changes.
 */
#include "panes/files/UIDataListView.h"

#include "panes/player/UIPlayerView.h"

#include "panes/PaneServices.h"
#include "panes/files/CDlgfileProps.h"
#include "panes/files/FileListPresentation.h"
#include "panes/files/LibraryContentStreams.h"
#include "panes/files/LockedContentStreams.h"
#include "panes/library/CFolderView.h"
#include "panes/thumbs/ThumbnailPaneLogic.h"

#include "catalogue/CTreePosition.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "catalogue/settings/CUISettingXml.h"
#include "ui/CLibraryController.h"
#include "ui/MessageBoxes.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/HeaderWidths.h"
#include "ui/controls/OneLineText.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTreeView>

#include <mutex>

namespace orbica::panes {

namespace {

// The number has no alpha part; QColor made from a QRgb ignores alpha, so the text is still drawn
// opaque.
constexpr QRgb LINK_COLOUR = 0x0000AA;

struct ColumnInfo {
    QString heading;
    // 1 aligns the cells right, 2 centres them, and other values align left; see TextAlignmentRole
    // below.
    int format = 0;
    int width = 100;
};

} // namespace

// The virtual list: rows are asked of the pane's logic, never stored.
class FileListModel : public QAbstractTableModel {
public:
    FileListModel(UIDataListView& pane, std::vector<ColumnInfo> columns, bool editable)
        : m_pane(pane), m_columns(std::move(columns)), m_editable(editable)
    {
    }

    // The reset makes the view ask for the row count and cells again. It also drops the current
    // row, which is why AfterListing and SortItems select the first row after calling it.
    void Refresh()
    {
        beginResetModel();
        endResetModel();
    }

    // A valid parent has no rows, which keeps the tree view a flat list.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_pane.logic().RowCount(); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
    }

    // A cell's row and column go to the logic unchanged, so the model's columns must stand in the
    // order of the logic's COLUMN_ constants.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const FilesPaneLogic& logic = m_pane.logic();
        switch (role) {
        case Qt::DisplayRole:
            // Only a null text falls through to the logic's text; an empty one that is not null
            // would be shown as an empty cell.
            if (QString shown = DesktopText(index.row(), index.column()); !shown.isNull())
                return shown;
            return orbica::ui::OneLineText(QString::fromStdString(logic.CellText(index.row(), index.column())));
        case Qt::EditRole:
            // The editor starts from the logic's own text and not from the one-line form on
            // display, so that accepting it unchanged does not store the display form as the name.
            return QString::fromStdString(logic.CellText(index.row(), index.column()));
        case Qt::DecorationRole: {
            if (index.column() != 0)
                return {};
            // The row that leads up has the folder icon too, as only files are told apart here.
            if (logic.KindOfRow(index.row()) != FilesPaneLogic::RowKind::File)
                return m_presentation.FolderIcon();
            const FileListItem* item = logic.ItemAtRow(index.row());
            return m_presentation.FileIcon(item ? QString::fromStdString(item->name) : QString());
        }
        case Qt::ForegroundRole:
            if (index.column() == 0 && m_pane.GetRowLinkState(index.row()))
                return QColor(LINK_COLOUR);
            return {};
        case Qt::ToolTipRole: {
            const QString tooltip = m_pane.BuildItemTooltip(index.row());
            return tooltip.isEmpty() ? QVariant() : QVariant(tooltip);
        }
        case Qt::TextAlignmentRole: {
            const int format = m_columns[index.column()].format;
            return int((format == 1 ? Qt::AlignRight : format == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < static_cast<int>(m_columns.size()))
            return m_columns[section].heading;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // CanRename is asked each time, so editing stops without a new model once the library
        // closes or turns read-only. The up row stands for no item of this folder and has no own
        // name to edit.
        if (m_editable && m_pane.CanRename() && index.column() == FilesPaneLogic::COLUMN_USER_NAME &&
            m_pane.logic().KindOfRow(index.row()) != FilesPaneLogic::RowKind::Up)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || index.column() != FilesPaneLogic::COLUMN_USER_NAME)
            return false;
        // When the pane refuses the name, false is returned and no change is announced, so the
        // cell goes on showing the logic's text.
        if (!m_pane.RenameItem(index.row(), value.toString()))
            return false;
        emit dataChanged(index, index);
        return true;
    }

    const std::vector<ColumnInfo>& columns() const { return m_columns; }

private:
    // The type, size and time as this desktop shows them; a null text
    // leaves the cell to the logic's own text.
    QString DesktopText(int row, int column) const
    {
        const FilesPaneLogic& logic = m_pane.logic();
        const FilesPaneLogic::RowKind kind = logic.KindOfRow(row);
        const FileListItem* item = logic.ItemAtRow(row);
        // The up row and rows without an item leave here, so item can be used without a test
        // below.
        if (!item || (kind != FilesPaneLogic::RowKind::File && kind != FilesPaneLogic::RowKind::Folder))
            return {};
        const bool file = kind == FilesPaneLogic::RowKind::File;
        switch (column) {
        case FilesPaneLogic::COLUMN_TYPE:
            if (!file)
                return m_presentation.FolderTypeName();
            return m_presentation.FileTypeName(QString::fromStdString(item->name));
        case FilesPaneLogic::COLUMN_SIZE:
            // A folder gives a null text here, which leaves its size cell to whatever the logic
            // says.
            return file ? m_presentation.SizeText(item->size) : QString();
        case FilesPaneLogic::COLUMN_MODIFIED:
            return m_presentation.DateTimeText(item->modified);
        default:
            return {};
        }
    }

    UIDataListView& m_pane;
    std::vector<ColumnInfo> m_columns;
    bool m_editable;
    FileListPresentation m_presentation;
};

namespace {

// The list's keys: Enter opens like a double click, Alt+Enter shows the
// file's properties; F2 edits the own name of the row; Backspace and Alt+Up
// go up a folder; Alt+Left and Alt+Right go back and forward through the
// folders shown.
class ListKeyFilter : public QObject {
public:
    // Being a child of the list, the filter is deleted together with it.
    ListKeyFilter(UIDataListView& pane, QTreeView* list) : QObject(list), m_pane(pane), m_list(list) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) // an open editor gets its own keys
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers are compared as a whole, so Alt with Shift counts as neither alt nor plain
        // and the key goes on to the list.
        const bool alt = key->modifiers() == Qt::AltModifier;
        // Enter on the number pad arrives with KeypadModifier and has to count as plain.
        const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        const QModelIndex current = m_list->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && alt) {
            m_pane.ShowFileProperties(current.isValid() ? current.row() : -1);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
            // Without a current row Enter acts on the first row. In the own name column
            // ActivateFromList does nothing, yet the key is still used up here.
            m_pane.ActivateFromList(current.isValid() ? current.row() : 0, current.isValid() ? current.column() : 0);
            return true;
        }
        // Taken before the view's own edit key sees it: that would edit the current cell, while
        // EditOwnName goes to the own name column from any column.
        if (key->key() == Qt::Key_F2 && plain) {
            m_pane.EditOwnName(current.isValid() ? current.row() : -1);
            return true;
        }
        if ((key->key() == Qt::Key_Backspace && plain) || (key->key() == Qt::Key_Up && alt)) {
            m_pane.GoUp();
            return true;
        }
        if (key->key() == Qt::Key_Left && alt) {
            m_pane.GoBack();
            return true;
        }
        if (key->key() == Qt::Key_Right && alt) {
            m_pane.GoForward();
            return true;
        }
        return false;
    }

private:
    UIDataListView& m_pane;
    QTreeView* m_list;
};

// Takes the column definitions from the settings and fills up missing ones from the fallback. A
// definition's place in the list is its column number: with two definitions stored, the fallback
// starts at index 2 and adds Type, Modified and Own name, each 110 wide.
std::vector<ColumnInfo> LoadColumns(bool catalogueMode)
{
    std::vector<ColumnInfo> columns;
    std::vector<ListColumnDef> defs;
    CUISettingXml settings;
    settings.GetListColumns("UIDataListView", &defs);
    // A width of zero or less counts as not given and becomes 100.
    for (const ListColumnDef& def : defs)
        columns.push_back({QString::fromStdString(def.heading), def.format, def.width > 0 ? def.width : 100});
    const char* fallback[FilesPaneLogic::COLUMN_COUNT] = {"Name", "Size", "Type", "Modified", "Own name"};
    for (int i = static_cast<int>(columns.size()); i < FilesPaneLogic::COLUMN_COUNT; ++i)
        columns.push_back({QString::fromLatin1(fallback[i]), i == 1 ? 1 : 0, i == 0 ? 220 : 110});
    // Done last, so that it also cuts surplus definitions. Outside catalogue mode the last column
    // goes as well, since names cannot be edited there.
    columns.resize(catalogueMode ? FilesPaneLogic::COLUMN_COUNT : FilesPaneLogic::COLUMN_COUNT - 1);
    return columns;
}

} // namespace

UIDataListView::UIDataListView(QWidget* owner, bool catalogueMode)
    : m_owner(owner), m_catalogueMode(catalogueMode), m_sourceMode(catalogueMode ? SOURCE_CATALOGUE : SOURCE_DRIVE)
{
    m_logic.SetTypeTexts(PaneText(540, "File folder").toStdString(), PaneText(133, "File").toStdString());
    // Set before any folder is listed. The logic hands files to m_details through this hook, and
    // LoadFolderByNames puts BeginListing and EndListing around that.
    m_logic.SetFileDetailsHook(
        [this](const pugi::xml_node& file, FileListItem& item) { m_details.MarkFile(file, item); });
    m_list = new QTreeView(owner);
    m_list->setObjectName(QStringLiteral("FileList"));
    m_list->setRootIsDecorated(false);
    // Lets the view measure one row for all, which keeps long folders quick to lay out.
    m_list->setUniformRowHeights(true);
    m_list->setItemsExpandable(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click is left out of the triggers because it opens the row.
    m_list->setEditTriggers(catalogueMode ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                          : QAbstractItemView::NoEditTriggers);
    m_model = new FileListModel(*this, LoadColumns(catalogueMode), catalogueMode);
    m_model->setParent(m_list);
    // The header has no sections until the model is set, so the widths below must come after this.
    m_list->setModel(m_model);
    QHeaderView* header = m_list->header();
    // Without this the header does not emit sectionClicked, and the list could not be sorted by
    // mouse.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    header->setStretchLastSection(true);
    // The starting widths go in first; widths that were saved earlier then replace them.
    for (int i = 0; i < static_cast<int>(m_model->columns().size()); ++i)
        m_list->setColumnWidth(i, m_model->columns()[i].width);
    // The widths the user gave the columns last, kept as they change.
    const QString widthsKey = QStringLiteral("file%1").arg(catalogueMode ? 0 : 1);
    if (!shell::LoadHeaderWidths(*header, widthsKey)) {
        // The locale's date and time decide how wide the time column starts.
        const QString sample = FileListPresentation().WidestDateTimeText();
        // The column only grows: with a sample 150 pixels wide, 166 replaces a width of 110, while
        // a set width of 200 stays.
        m_list->setColumnWidth(FilesPaneLogic::COLUMN_MODIFIED,
                               std::max(m_list->columnWidth(FilesPaneLogic::COLUMN_MODIFIED),
                                        m_list->fontMetrics().horizontalAdvance(sample) + 16));
    }
    // Connected after the starting widths are set, so that these are not saved as if the user had
    // chosen them.
    QObject::connect(header, &QHeaderView::sectionResized, m_list,
                     [header, widthsKey]() { shell::SaveHeaderWidths(*header, widthsKey); });
    // The view's built-in sorting is not switched on; a click comes here instead. A click on the
    // sorted column turns the order round, and one on another column starts ascending.
    QObject::connect(header, &QHeaderView::sectionClicked, m_list, [this](int column) {
        const bool ascending = column == m_logic.sortColumn() ? !m_logic.ascending() : true;
        SortItems(column, ascending);
    });
    QObject::connect(m_list, &QAbstractItemView::doubleClicked, m_list,
                     [this](const QModelIndex& index) { ActivateFromList(index.row(), index.column()); });
    m_list->installEventFilter(new ListKeyFilter(*this, m_list));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_list, &QWidget::customContextMenuRequested, m_list,
                     [this](const QPoint& position) { ShowRowMenu(position); });
    m_list->hide();
}

UIDataListView::~UIDataListView()
{
    // The tree may already point to another pane, whose link must stay.
    if (m_folderTree && m_folderTree->filesPane() == this)
        m_folderTree->SetFilesPane(nullptr);
    // The model and the key filter are children of the list and hold references to this pane, so
    // they go here, while the pane's members still exist.
    delete m_list;
}

QWidget* UIDataListView::MainWindow() const { return m_owner ? m_owner->window() : nullptr; }

// lParam carries a pointer to the entry's CCatalogXmlDoc. Zero, or a document without a root,
// clears the pane. The folder itself is not listed here; that takes a later LoadFolder call.
int UIDataListView::ShowContent(int, qintptr lParam)
{
    auto* doc = reinterpret_cast<CCatalogXmlDoc*>(lParam);
    EntryContext entry;
    if (theCurrentPosition.kind == CTreePosition::KIND_ENTRY) {
        entry.categoryPath = theCurrentPosition.categoryPath();
        entry.entryNumber = theCurrentPosition.entryNumber;
        if (shell::CLibraryController* controller = PaneLibrary(); controller && controller->isOpen()) {
            // Held to the end of this block, as the element found below points into the catalogue
            // document.
            shell::LockedLibrary file = controller->LockLibrary();
            const CCatalogXmlDoc& library = file->GetCatalogDoc();
            pugi::xml_node element = library::FindDisc(library, entry.categoryPath, entry.entryNumber);
            CCatalogXmlDoc::GetChildText(element, &entry.label, library::INDEX_LABEL, nullptr);
            std::string type;
            CCatalogXmlDoc::GetChildTextTrimmed(element, &type, library::INDEX_MEDIA_TYPE, nullptr);
            // A missing type counts as 2. Otherwise the leading digits count, so "5" gives 5 and a
            // text without a number gives 0.
            entry.mediaType = type.empty() ? 2 : std::atoi(type.c_str());
            entry.location = DiscLocation(
                element, library::GetDiscLocation(library, entry.categoryPath, entry.entryNumber), entry.mediaType);
        }
    }
    // Set before the logic gets the new content, so that its streams are read and written under
    // the library's lock.
    if (shell::CLibraryController* controller = PaneLibrary())
        m_logic.SetStreamAccess(MakeLockedContentLoader(controller), MakeLockedContentSaver(controller));
    m_logic.ShowContent(doc && doc->GetRoot() ? doc : nullptr, m_streamName, entry);
    m_details.BeginListing(); // nothing is listed until the next folder
    m_details.EndListing();
    m_back.clear(); // the history belongs to one entry
    m_forward.clear();
    // Marks that no folder of this entry is on show yet, so the first one listed does not put the
    // folder from before into the history.
    m_folderShown = false;
    m_model->Refresh();
    return 1;
}

qintptr UIDataListView::OnMessage(const shell::PrivateMessageEvent& message)
{
    if (message.message() == shell::WM_LIST_COLUMN_CLICK && message.wParam() == LIST_ID)
        return 1; // the header's clicks reach SortItems directly
    return 0;
}

void UIDataListView::Show(bool show)
{
    m_list->setVisible(show);
    m_list->setEnabled(show);
}

void UIDataListView::SetRect(const QRect& rect) { m_list->setGeometry(rect); }

void UIDataListView::GetTitleText(QString* out) const { *out = QString::fromStdString(m_logic.entry().label); }

int UIDataListView::SetViewMode(int mode)
{
    m_viewMode = mode;
    return mode;
}

void UIDataListView::GetLocationText(QString* out) const { *out = QString::fromStdString(m_logic.folderPath()); }

void UIDataListView::LoadFolder(const QString& path, const QString* rootName, const QString* categoryName)
{
    LoadFolderByNames(FilesPaneLogic::SplitFolderPath(path.toStdString()), rootName, categoryName);
}

// Lists a folder and keeps the history. A null rootName or categoryName keeps the name given last.
// Leaving a folder can also write its changed names, so the modified state is compared before and
// after.
void UIDataListView::LoadFolderByNames(const std::vector<std::string>& names, const QString* rootName,
                                       const QString* categoryName)
{
    if (rootName)
        m_rootName = *rootName;
    if (categoryName)
        m_categoryName = *categoryName;
    Error error;
    const bool wasModified = m_logic.partModified();
    // Copied first, because the logic replaces its folder names once the new folder is listed.
    const std::vector<std::string> before = m_logic.folderNames();
    m_details.BeginListing();
    const bool listed = m_logic.LoadFolderByNames(names, &error);
    // A failed listing is not closed with EndListing, and AfterListing then leaves the list on
    // screen as it is.
    if (listed)
        m_details.EndListing();
    // Going from {A} to {A, B} puts {A} on the back list and empties the forward list. Loading the
    // same folder again, a failed load and a step through the history add nothing.
    if (listed && m_folderShown && !m_walkingHistory && before != m_logic.folderNames()) {
        m_back.push_back(before);
        m_forward.clear();
    }
    m_folderShown = m_folderShown || listed;
    // Sent only on the change from modified to unmodified, when the names were written on the way
    // out of the folder.
    if (wasModified && !m_logic.partModified())
        shell::SendControlMessage(MainWindow(), shell::WM_FILES_PANE_MODIFIED, 0);
    // Reported only while changed names are still held; any other listing error passes without a
    // message here.
    if (error && m_logic.partModified())
        shell::ShowError(m_list, PaneText(9630, "The changed names could not be saved; they are kept.\n%s",
                                          QString::fromStdString(error.describe())));
    AfterListing(listed);
}

void UIDataListView::ShowFolderByNames(const std::vector<std::string>& names, const QString& rootName,
                                       const QString& categoryName)
{
    LoadFolderByNames(names, &rootName, &categoryName);
}

// Carries a new listing to everything that shows a part of it. It reads the state from m_logic, so
// it must run after the logic has listed the folder; after a failed listing nothing is touched.
void UIDataListView::AfterListing(bool listed)
{
    if (!listed)
        return;
    // An archive listing shown beside the files belongs to a file of the
    // folder just left: it goes with that folder.
    shell::SendControlMessage(m_owner, shell::WM_SHOW_ARCHIVE_PAGE, static_cast<quintptr>(-1), 0);
    // The model has to be reset before a row is selected, since the reset would drop the selection
    // again.
    m_model->Refresh();
    if (m_logic.RowCount() > 0) {
        QModelIndex first = m_model->index(0, 0);
        m_list->setCurrentIndex(first);
        m_list->scrollTo(first);
    }
    if (QWidget* frame = MainWindow()) {
        const QString path = QString::fromStdString(m_logic.folderPath());
        // The labels are looked up by object name each time, and a window without one simply goes
        // without that text.
        if (auto* where = frame->findChild<QLabel*>(QStringLiteral("StatusPane724"))) {
            // Names may hold line breaks; the status bar keeps to one line.
            QString text = QStringLiteral("[%1]%2 - %3").arg(m_categoryName, m_rootName, path);
            text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            where->setText(text);
        }
        if (auto* counts = frame->findChild<QLabel*>(QStringLiteral("StatusPane721"))) {
            counts->setText(CountText(qint64(m_logic.files().size()), COUNT_FILES) + QStringLiteral(", ") +
                            CountText(qint64(m_logic.folders().size()), COUNT_FOLDERS));
        }
    }
    shell::SendPrivateMessageCarrying(MainWindow(), shell::WM_SET_LOCATION_TEXT, QString::fromStdString(m_logic.folderPath()));
    // The player page comes when the folder has tracks, the thumbnail page
    // when any picture of the folder has a thumbnail (the container pairs
    // each with this pane).
    const bool tracks = m_catalogueMode && !Tracks().empty();
    // A folder without tracks: the player (kept by the container) stops
    // and lets go of the last folder's.
    if (auto* player = qobject_cast<UIPlayerView*>(m_player.data()); player && !tracks)
        player->ShowTracks({}, QString());
    // Sent for folders without tracks too, as the 0 is what takes the page of the last folder
    // away.
    shell::SendControlMessage(m_owner, shell::WM_SHOW_PLAYER_PAGE, tracks ? 1 : 0, 0);
    // The caption counts the tracks (the cover page's zoom text starts with it).
    m_caption = UIPlayerView::TrackCountText(tracks ? static_cast<int>(Tracks().size()) : 0);
    // The status bar's third pane: the count of tracks, then the cover page's caption.
    if (QWidget* frame = MainWindow()) {
        if (auto* pane = frame->findChild<QLabel*>(QStringLiteral("StatusPane751"))) {
            QString text = m_caption;
            // The cover page may give no answer or an empty one; the track count then stands
            // alone.
            if (auto cover = shell::AskPrivateMessage<std::string>(frame, shell::WM_GET_PAGE_CAPTION, PANE_COVER_PICTURE);
                cover && !cover->empty())
                text += QStringLiteral("  ") + QString::fromStdString(*cover);
            // If the count text is empty, the two joining spaces would stand in front of the
            // caption; trimming removes them.
            pane->setText(text.trimmed());
        }
    }
    const bool thumbnails = listed && ThumbnailPaneLogic::AnyThumbnail(ThumbnailPaneLogic::CollectPictures(m_logic));
    shell::SendControlMessage(m_owner, shell::WM_SHOW_THUMBNAIL_PAGE, thumbnails ? 1 : 0, 0);
    // The tree comes last and gets the names as the logic now has them, so it follows moves made
    // in the list, by key or through the history.
    if (m_folderTree)
        m_folderTree->FolderListed(m_logic.folderNames(), m_logic.GetFolderLevel());
}

void UIDataListView::GoUp()
{
    // When there is an up row it is row 0. The name column is passed because ActivateFromList
    // ignores the own name column.
    if (m_catalogueMode && m_logic.hasUpRow())
        ActivateFromList(0, FilesPaneLogic::COLUMN_NAME); // the ".." row
}

void UIDataListView::GoBack() { WalkHistory(m_back, m_forward); }

void UIDataListView::GoForward() { WalkHistory(m_forward, m_back); }

// Moves one step: the folder on show goes onto the end of to, and the last one of from is loaded.
// With {A} and {A, B} in m_back and {C} on show, GoBack leaves {A} in m_back, puts {C} into
// m_forward and lists {A, B}. An empty from does nothing.
void UIDataListView::WalkHistory(std::vector<std::vector<std::string>>& from, std::vector<std::vector<std::string>>& to)
{
    if (from.empty())
        return;
    to.push_back(m_logic.folderNames());
    // A copy, since pop_back destroys the element before the folder is loaded.
    const std::vector<std::string> names = from.back();
    from.pop_back();
    // Keeps LoadFolderByNames from recording this step as a new move, which would empty the
    // forward list.
    m_walkingHistory = true;
    LoadFolderByNames(names);
    m_walkingHistory = false;
}

bool UIDataListView::CanRename() const
{
    // A name given in a read-only library could never be written back, and
    // the changed document would hold the pane in its folder.
    const shell::CLibraryController* controller = PaneLibrary();
    return m_catalogueMode && controller && controller->isOpen() && !controller->isReadOnly();
}

void UIDataListView::EditOwnName(int row)
{
    // The same conditions as in the model's flags; the view would refuse to edit a cell that is
    // not editable. A row of -1 comes from F2 without a current row.
    if (row < 0 || !CanRename() || m_logic.KindOfRow(row) == FilesPaneLogic::RowKind::Up)
        return;
    const QModelIndex index = m_model->index(row, FilesPaneLogic::COLUMN_USER_NAME);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
    m_list->edit(index);
}

// Selects the row and returns its number, or -1 without a change to the selection on screen when
// the name is not found.
int UIDataListView::SelectItemByName(const QString& name)
{
    const int row = m_logic.SelectItemByName(name.toStdString());
    if (row < 0)
        return -1;
    QModelIndex index = m_model->index(row, 0);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
    // ActivateRow and not ActivateFromList, so that selecting by name from elsewhere opens no
    // properties window and enters no folder.
    ActivateRow(row);
    return row;
}

void UIDataListView::ActivateFromList(int row, int column)
{
    if (column == FilesPaneLogic::COLUMN_USER_NAME)
        return; // edited in place
    if (m_logic.KindOfRow(row) == FilesPaneLogic::RowKind::File) {
        // A document or program shows its properties; every file row also
        // shows its archive listing or removes the last one's page, and
        // selects its track in the player.
        if (HasDocumentInfo(row))
            ShowFileProperties(row);
        ActivateRow(row);
        return;
    }
    // Folders and the up row come here. Outside catalogue mode nothing is opened.
    if (auto names = m_logic.FolderOfRow(row); names && m_catalogueMode)
        LoadFolderByNames(*names);
}

// Brings the player and the archive page into line with a file row. Rows that are no file have a
// negative index and change nothing.
void UIDataListView::ActivateRow(int row)
{
    const int index = m_logic.FileIndexFromRow(row);
    if (index < 0)
        return;
    const FileListItem& item = m_logic.files()[index];
    // Posted and not sent, so the player page is asked for after the archive message below has
    // gone out.
    if (auto* player = qobject_cast<UIPlayerView*>(m_player.data());
        player && player->SelectTrackByName(QString::fromStdString(item.name)))
        shell::PostControlMessage(m_owner, shell::WM_SHOW_PLAYER_PAGE, 1, 1);
    // Zero is a valid offset; only a negative one means that the file has no archive listing, and
    // -1 then removes the page.
    if (item.archiveOffset >= 0)
        shell::SendControlMessage(m_owner, shell::WM_SHOW_ARCHIVE_PAGE, 0, static_cast<qintptr>(item.archiveOffset));
    else
        shell::SendControlMessage(m_owner, shell::WM_SHOW_ARCHIVE_PAGE, static_cast<quintptr>(-1), 0);
}

// Built anew from the logic's files on each call, so the result follows the folder and order on
// show at that moment.
std::vector<PlayerTrack> UIDataListView::Tracks() const { return CollectPlayerTracks(m_logic.files()); }

// Null is allowed: the places that use the player test it first and skip it.
void UIDataListView::SetPlayerView(UIPlayerView* player) { m_player = player; }

bool UIDataListView::RenameItem(int row, const QString& newName)
{
    // Asked again when the editor closes, as the library may have closed or turned read-only since
    // it opened.
    if (!CanRename() || !m_logic.RenameItem(row, newName.toStdString()))
        return false;
    // 1 tells the window that changed names are waiting; SavePartDocument and LoadFolderByNames
    // send 0 once they are written.
    shell::SendControlMessage(MainWindow(), shell::WM_FILES_PANE_MODIFIED, 1);
    return true;
}

// Writes the changed names into the library's streams and returns whether none are left waiting.
// True does not mean committed: that is left to the library's own save.
bool UIDataListView::SavePartDocument()
{
    if (!m_logic.partModified())
        return true;
    // All the changed parts are written under one hold of the lock.
    Error error;
    if (shell::CLibraryController* controller = PaneLibrary()) {
        // The stream saver takes the same lock again inside this call, so the lock must allow a
        // second hold by the same thread.
        shell::LockedLibrary library = controller->LockLibrary();
        error = m_logic.SavePartDocument();
    } else {
        error = m_logic.SavePartDocument();
    }
    if (error) {
        shell::ShowError(m_list, PaneText(9630, "The changed names could not be saved; they are kept.\n%s",
                                          QString::fromStdString(error.describe())));
        // The names stay in the logic, so the caller can stop what it was about to do and a later
        // save can try again.
        return false;
    }
    shell::SendControlMessage(MainWindow(), shell::WM_FILES_PANE_MODIFIED, 0);
    return true;
}

// The logic sorts first, and the model then shows the new order. Row numbers mean other items
// afterwards, so the selection goes to the first row instead of staying on the old number.
void UIDataListView::SortItems(int column, bool ascending)
{
    m_logic.SortItems(column, ascending);
    // Set here as well as by the header's own click handling, so that the arrow is right for
    // callers other than a click.
    m_list->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_model->Refresh();
    if (m_logic.RowCount() > 0) {
        QModelIndex first = m_model->index(0, 0);
        m_list->setCurrentIndex(first);
        m_list->scrollTo(first);
    }
}

} // namespace orbica::panes
