/*
 * Shows one archive listing as a table above a read-only comment box, both inside one splitter.
 * ArchivePaneLogic holds the entries, the folder shown and the sort order; ArchiveListModel keeps
 * no rows of its own and reads the logic live through a reference. ShowContent loads a listing
 * from the entry's stream, and double clicks, Enter and header clicks then change the logic. Such
 * a change has to be followed by Refill, which resets the model, or the view would go on with row
 * indexes of the former list. Changes of folder also send a new location text to the owner's
 * window.
 */
#include "panes/archive/UIArchiveListView.h"

#include "panes/PaneServices.h"
#include "panes/files/FileListPresentation.h"

#include "catalogue/CTreePosition.h"
#include "catalogue/settings/CUISettingXml.h"
#include "platform/storage/StorageStream.h"
#include "ui/CLibraryController.h"
#include "ui/PrivateMessages.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/HeaderWidths.h"
#include "ui/ProgramGlobals.h"
#include "ui/controls/OneLineText.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeView>

namespace orbica::panes {

namespace {

constexpr unsigned TEXT_FILE_WORD = 133;
// A comment box lower than this counts as closed: ShowContent does not remember its height, and
// ShowComment replaces it when there is a comment to show.
constexpr int MIN_COMMENT_HEIGHT = 10;

struct ColumnInfo {
    QString heading;
    bool right = false;
    int width = 100;
};

// Definitions from the settings take the first positions and the built-in columns fill those left
// over. With three definitions found, positions 3 to 6 become Type, Modified, CRC and Comment. The
// result has exactly COLUMN_COUNT items, which headerData and data rely on when they index it.
std::vector<ColumnInfo> LoadColumns()
{
    std::vector<ColumnInfo> columns;
    std::vector<ListColumnDef> defs;
    CUISettingXml().GetListColumns("UIArchiveListView", &defs);
    for (const ListColumnDef& def : defs)
        columns.push_back({QString::fromStdString(def.heading), def.format == 1, def.width > 0 ? def.width : 100});
    const char* fallback[ArchivePaneLogic::COLUMN_COUNT] = {"Name",     "Size", "Packed", "Type",
                                                            "Modified", "CRC",  "Comment"};
    for (int i = static_cast<int>(columns.size()); i < ArchivePaneLogic::COLUMN_COUNT; ++i)
        columns.push_back({QString::fromLatin1(fallback[i]), i == 1 || i == 2, i == 0 ? 200 : 100});
    // After the loop there can be too many columns but not too few; surplus definitions are cut
    // off here.
    columns.resize(ArchivePaneLogic::COLUMN_COUNT);
    return columns;
}

} // namespace

class ArchiveListModel : public QAbstractTableModel {
public:
    ArchiveListModel(const ArchivePaneLogic& logic, QObject* parent)
        : QAbstractTableModel(parent), m_logic(logic), m_columns(LoadColumns())
    {
        m_fileWord = PaneText(TEXT_FILE_WORD, "File");
    }
    // To be called once the logic has changed: the reset makes the view drop its indexes and ask
    // for the row count and the cells anew.
    void Refresh()
    {
        beginResetModel();
        endResetModel();
    }
    const std::vector<ColumnInfo>& columns() const { return m_columns; }

    // Rows have no children; 0 for a valid parent keeps the tree view a flat list.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_logic.RowCount(); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : ArchivePaneLogic::COLUMN_COUNT;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= ArchivePaneLogic::COLUMN_COUNT)
            return {};
        if (role == Qt::DisplayRole)
            return m_columns[static_cast<size_t>(section)].heading;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(
                (m_columns[static_cast<size_t>(section)].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        return {};
    }
    // The ".." row has no entry, so the branches that need one test the row's kind or the pointer
    // first.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int row = index.row(), column = index.column();
        const ArchivePaneLogic::RowKind kind = m_logic.KindOfRow(row);
        switch (role) {
        case Qt::DisplayRole: {
            if (column == ArchivePaneLogic::COLUMN_TYPE && kind == ArchivePaneLogic::RowKind::File) {
                // The desktop's name of the type, as the files pane shows it.
                const ArchiveEntry* entry = m_logic.EntryAtRow(row);
                const QString known = m_presentation.FileTypeName(QString::fromStdString(entry->name));
                // The desktop's name wins. Otherwise the leading dot of the type is dropped and
                // the rest put in capitals, so ".zip" becomes "ZIP File" when the file word is
                // "File"; a name without a type shows the file word alone.
                if (!known.isEmpty())
                    return known;
                return entry->type.empty() ? m_fileWord
                                           : QString::fromStdString(entry->type.substr(1)).toUpper() + " " + m_fileWord;
            }
            if (column == ArchivePaneLogic::COLUMN_TYPE && kind == ArchivePaneLogic::RowKind::Folder)
                return m_presentation.FolderTypeName();
            if (column == ArchivePaneLogic::COLUMN_MODIFIED) // in the files pane's form
                if (const ArchiveEntry* entry = m_logic.EntryAtRow(row))
                    return m_presentation.DateTimeText(entry->modified);
            // The Modified cell of the ".." row also ends here, since it has no entry to take a
            // time from.
            return orbica::ui::OneLineText(QString::fromStdString(m_logic.CellText(row, column)));
        }
        case Qt::DecorationRole:
            if (column != ArchivePaneLogic::COLUMN_NAME)
                return {};
            // The ".." row gets the folder icon as well.
            if (kind != ArchivePaneLogic::RowKind::File)
                return m_presentation.FolderIcon();
            if (const ArchiveEntry* entry = m_logic.EntryAtRow(row))
                return m_presentation.FileIcon(QString::fromStdString(entry->name)); // the type's icon, as in the files pane
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                (m_columns[static_cast<size_t>(column)].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        case Qt::ToolTipRole:
            if (const ArchiveEntry* entry = m_logic.EntryAtRow(row); entry && !entry->comment.empty())
                return PlainTooltip(QString::fromStdString(entry->comment));
            return {};
        default: return {};
        }
    }

private:
    // Borrowed from the pane, whose destructor deletes the model before its own members go.
    const ArchivePaneLogic& m_logic;
    std::vector<ColumnInfo> m_columns;
    FileListPresentation m_presentation;
    QString m_fileWord;
};

namespace {

// Enter on the list opens the current row as a double click does.
class EnterFilter : public QObject {
public:
    EnterFilter(UIArchiveListView& pane, QObject* parent) : QObject(parent), m_pane(pane) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                const QModelIndex current = m_pane.listView()->currentIndex();
                // Without a current row, as after a model reset, row 0 is taken; inside a folder
                // that is the ".." row, so Enter goes up.
                m_pane.ActivateRow(current.isValid() ? current.row() : 0);
                // Handled here, so the key does not reach the tree view's own handling.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    UIArchiveListView& m_pane;
};

} // namespace

UIArchiveListView::UIArchiveListView(QWidget* owner, bool) : m_owner(owner)
{
    m_caption = PaneText(CAPTION_ID, "Archive");
    m_splitter = new QSplitter(Qt::Vertical, owner);
    m_splitter->setObjectName(QStringLiteral("ArchivePane"));
    m_splitter->setChildrenCollapsible(true);
    // The splitter is the parent of the model, the list and the comment box, so deleting it
    // deletes them all.
    m_model = new ArchiveListModel(m_logic, m_splitter);

    m_list = new QTreeView(m_splitter);
    m_list->setObjectName(QStringLiteral("ArchiveList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setItemsExpandable(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setModel(m_model);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(true);
    // Matches the order the logic starts with. The indicator is only the arrow: the view's own
    // sorting stays off and SortByColumn does the work.
    m_list->header()->setSortIndicator(ArchivePaneLogic::COLUMN_NAME, Qt::AscendingOrder);
    m_list->header()->setStretchLastSection(true);
    for (size_t i = 0; i < m_model->columns().size(); ++i)
        m_list->setColumnWidth(static_cast<int>(i), m_model->columns()[i].width);
    // The widths the user gave the columns last, kept as they change.
    QHeaderView* header = m_list->header();
    if (!shell::LoadHeaderWidths(*header, QStringLiteral("archive"))) {
        // The time column starts as wide as the locale's longest time.
        const QString sample = FileListPresentation().WidestDateTimeText();
        // The configured width stays if it is larger. With a sample of 130 pixels the column needs
        // 146, so a width of 100 grows to 146 while 200 is kept.
        m_list->setColumnWidth(ArchivePaneLogic::COLUMN_MODIFIED,
                               std::max(m_list->columnWidth(ArchivePaneLogic::COLUMN_MODIFIED),
                                        m_list->fontMetrics().horizontalAdvance(sample) + 16));
    }
    // Connected after the widths above are set, because setting them emits sectionResized too and
    // would store the defaults as if the user had chosen them.
    QObject::connect(header, &QHeaderView::sectionResized, m_splitter,
                     [header]() { shell::SaveHeaderWidths(*header, QStringLiteral("archive")); });
    m_list->installEventFilter(new EnterFilter(*this, m_list));
    // The splitter is the context object, so the connection ends with it and the captured pane is
    // not called through it afterwards.
    QObject::connect(m_list, &QAbstractItemView::doubleClicked, m_splitter,
                     [this](const QModelIndex& index) { ActivateRow(index.row()); });
    QObject::connect(m_list->header(), &QHeaderView::sectionClicked, m_splitter,
                     [this](int column) { SortByColumn(column); });

    m_commentBox = new QPlainTextEdit(m_splitter);
    m_commentBox->setObjectName(QStringLiteral("ArchiveComment"));
    m_commentBox->setReadOnly(true);
    // The order fixes the splitter's indexes: 0 is the list, 1 the comment box. The calls of
    // sizes().value(1) and setSizes depend on it.
    m_splitter->addWidget(m_list);
    m_splitter->addWidget(m_commentBox);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // The comment box starts closed; ShowComment opens it when a listing brings a comment.
    m_splitter->setSizes({1000, 0});
}

// Runs while m_logic still exists, so the model's reference to it holds for as long as the model
// lives.
UIArchiveListView::~UIArchiveListView() { delete m_splitter; }

int UIArchiveListView::ShowContent(int, qintptr offset)
{
    // Taken before ShowComment can close the box, so that a height the user dragged comes back
    // with a later archive that has a comment.
    const int current = m_splitter->sizes().value(1);
    if (current > MIN_COMMENT_HEIGHT)
        m_commentHeight = current;
    const library::CategoryPath path = theCurrentPosition.categoryPath();
    const uint16_t number = theCurrentPosition.entryNumber;
    // ClearListing sets m_offset to -1, which fails the first test here and so forces a new read.
    if (m_offset >= 0 && path == m_categoryPath && number == m_entryNumber && offset == m_offset)
        return 1; // shown already: keep the folder the user went to
    m_categoryPath = path;
    m_entryNumber = number;
    m_offset = offset;

    Error error(ErrorCode::NotFound, "no library is open");
    shell::CLibraryController* controller = PaneLibrary();
    if (controller && controller->isOpen() && offset >= 0) {
        // The lock, the storage and the stream live to the end of this block, so the library stays
        // locked while Load reads.
        shell::LockedLibrary locked = controller->LockLibrary();
        storage::Storage root = locked->GetStorage();
        const std::string name = library::GetArchiveStreamName(path, number);
        std::unique_ptr<storage::StorageStream> stream =
            root.hasElement(name) ? root.openStream(name, storage::OpenMode::ReadOnly) : nullptr;
        error = stream ? m_logic.Load(*stream, static_cast<uint64_t>(offset))
                       : Error(ErrorCode::NotFound, "the entry has no archive listings");
    } else {
        m_logic.Clear();
    }
    // A failed load shows no rows and no comment of the archive before.
    ShowComment();
    Refill();
    SendLocation();
    return error ? 0 : 1;
}

// Without a comment the box is closed. With one, an open box keeps its height, and a closed one
// takes the remembered height or else the default. In a splitter 400 high with nothing remembered,
// the list is given 355 and the box 45. An unchanged height leaves the split alone.
void UIArchiveListView::ShowComment()
{
    m_commentBox->setPlainText(QString::fromStdString(m_logic.comment()));
    const int total = m_splitter->height();
    const int current = m_splitter->sizes().value(1);
    int wanted = 0;
    if (!m_logic.comment().empty())
        wanted = current >= MIN_COMMENT_HEIGHT ? current
                                               : (m_commentHeight > 0 ? m_commentHeight : DEFAULT_COMMENT_HEIGHT);
    if (wanted != current)
        m_splitter->setSizes({std::max(0, total - wanted), wanted});
}

// Resetting the position along with the rows is what lets ShowContent load the same entry and
// offset again.
void UIArchiveListView::ClearListing()
{
    m_logic.Clear();
    m_offset = -1;
    m_categoryPath.clear();
    m_entryNumber = 0;
    ShowComment();
    Refill();
}

void UIArchiveListView::SendLocation()
{
    shell::SendPrivateMessageCarrying(m_owner ? m_owner->window() : nullptr, shell::WM_SET_LOCATION_TEXT,
                                      QString::fromStdString(m_logic.LocationText()));
}

// The last step after a change to the logic's rows, their order or the folder; called earlier, it
// would make the view read the old rows.
void UIArchiveListView::Refill()
{
    m_model->Refresh();
    m_list->clearSelection();
}

// A path the listing does not hold leaves the list empty, and the location text is sent either
// way.
void UIArchiveListView::ShowArchiveFolder(const QString& path)
{
    m_logic.ShowFolder(path.trimmed().toStdString());
    Refill();
    SendLocation();
}

// Searches the folder shown, not the whole archive. The row found becomes the current one, so
// Enter then acts on it.
int UIArchiveListView::SelectItemByName(const QString& name)
{
    const int row = m_logic.RowOfName(name.toStdString());
    if (row < 0 || row >= m_model->rowCount())
        return -1;
    const QModelIndex index = m_model->index(row, 0);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
    return row;
}

// Both the double click and the Enter filter end here. The kind is read first because row numbers
// mean something else once the logic has changed folder.
void UIArchiveListView::ActivateRow(int row)
{
    const ArchivePaneLogic::RowKind kind = m_logic.KindOfRow(row);
    if (kind != ArchivePaneLogic::RowKind::Up && kind != ArchivePaneLogic::RowKind::Folder)
        return; // file rows open nothing: the archive is not extracted
    m_logic.ActivateRow(row);
    Refill();
    SendLocation();
}

// A click on the sorted column turns the direction round, and another column starts ascending:
// from Name ascending, Name gives descending, while Size gives Size ascending.
void UIArchiveListView::SortByColumn(int column)
{
    const bool ascending = column == m_logic.sortColumn() ? !m_logic.ascending() : true;
    m_logic.Sort(column, ascending);
    // Set explicitly because the header also moves its arrow by itself on a click; this keeps it
    // in step with the logic.
    m_list->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    Refill();
}

void UIArchiveListView::Show(bool show)
{
    m_splitter->setVisible(show);
    m_splitter->setEnabled(show);
}

void UIArchiveListView::SetRect(const QRect& rect)
{
    // The comment box keeps its height; the list takes the change.
    const int comment = m_splitter->sizes().value(1);
    m_splitter->setGeometry(rect);
    m_splitter->setSizes({std::max(0, rect.height() - comment), comment});
}

} // namespace orbica::panes
