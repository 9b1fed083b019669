/*
 * Shows the entries of the category at the current position as a sortable table or a grid of
 * covers, and lets the user open or delete them. One model reads the logic's rows directly and
 * serves both views, which share a selection, so code working on selected rows need not know which
 * view is visible. As the model keeps no copy of the rows, a change to them must be followed by
 * Refresh. Cover bytes are read on the user-interface thread, decoded on a pool thread and handed
 * back by a queued call. Private messages tell the main window what to open or update.
 */
#include "panes/category/UICategoryListView.h"

#include "panes/PaneServices.h"
#include "panes/tree/PaneTreeModel.h"

#include "catalogue/CTreePosition.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/MediaTypeImages.h"
#include "catalogue/settings/CUISettingXml.h"
#include "platform/storage/StorageStream.h"
#include "ui/CLibraryController.h"
#include "ui/MessageBoxes.h"
#include "ui/PrivateMessages.h"
#include "ui/ProgramGlobals.h"
#include "ui/controls/HeaderWidths.h"
#include "ui/controls/OneLineText.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBuffer>
#include <QCache>
#include <QHeaderView>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTreeView>

#include <mutex>
#include <set>

namespace orbica::panes {

namespace {

constexpr unsigned TEXT_DELETE_QUESTION = 594;
constexpr unsigned TEXT_DELETE = 703;
constexpr uint64_t MAX_COVER_BYTES = 32u << 20;   // a cover stream larger than this is not read
constexpr int COVER_CACHE_PICTURES = 400;         // decoded covers kept at once
constexpr uint16_t WHOLE_CATEGORY = 0xFFFF;       // the entry number that selects the category itself

struct ColumnInfo {
    QString heading;
    int format = 0;
    int width = 100;
};

// Settings come first, in their order; columns they do not give are filled in from the built-in
// list by index. Five configured columns, for example, are followed by "Comment" and "Location". A
// configured width of 0 or less becomes 100.
std::vector<ColumnInfo> LoadColumns()
{
    std::vector<ColumnInfo> columns;
    std::vector<ListColumnDef> defs;
    CUISettingXml().GetListColumns("UICategoryListView", &defs);
    for (const ListColumnDef& def : defs)
        columns.push_back({QString::fromStdString(def.heading), def.format, def.width > 0 ? def.width : 100});
    const char* fallback[CategoryPaneLogic::COLUMN_COUNT] = {"Label", "Type",    "Capacity", "Tracks",
                                                             "Artist", "Comment", "Location"};
    for (int i = static_cast<int>(columns.size()); i < CategoryPaneLogic::COLUMN_COUNT; ++i)
        columns.push_back({QString::fromLatin1(fallback[i]), i == 2 || i == 3 ? 1 : 0, 120});
    // Surplus columns from the settings are cut off, so a column index from a view is valid both
    // here and in CellText.
    columns.resize(CategoryPaneLogic::COLUMN_COUNT);
    return columns;
}

// The cover stream's bytes, read under the library lock; empty when there
// is none or it is too large.
QByteArray ReadCoverStream(const library::CategoryPath& path, uint16_t number)
{
    return ReadLibraryStream(library::GetImageStreamName(path, number), MAX_COVER_BYTES);
}

// A picture no larger than the box, decoded at that size (not decoded whole
// and then scaled). Runs on a pool thread.
QImage DecodeCover(const QByteArray& bytes, int box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The size is known before the pixels are decoded, and it is the size before an automatic
    // rotation. As the box is square, a quarter turn cannot make a fitted picture too large.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > box || size.height() > box))
        reader.setScaledSize(size.scaled(box, box, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // Catches pictures whose format did not tell its size in advance. A failed read leaves a null
    // image, which is passed on as it is.
    if (!image.isNull() && (image.width() > box || image.height() > box))
        image = image.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

// The rows of the pane's logic, with media-type icons for the details view
// and covers for the icon view.
class CategoryListModel : public QAbstractTableModel {
public:
    CategoryListModel(UICategoryListView& pane, QObject* parent)
        : QAbstractTableModel(parent), m_pane(pane), m_columns(LoadColumns()), m_covers(COVER_CACHE_PICTURES)
    {
        m_typeIcons = PaneTreeModel::CutStrip(
            QPixmap(QString::fromStdString(shell::theResourceFolder) + "/uiassets/MEDIATYPES.PNG"));
    }

    // Covers are kept by entry number, not by row, so they survive a mere change of order. After a
    // new load the same number can belong to another entry, so the cache goes and the new
    // generation shuts out decodes still running.
    void Refresh(bool dropCovers)
    {
        beginResetModel();
        if (dropCovers) {
            m_covers.clear();
            m_requested.clear();
            ++m_generation;
        }
        endResetModel();
    }
    // Switching changes what column 0 gives as its decoration, so the reset makes the views ask
    // for everything again. It also clears the selection they share.
    void SetIconMode(bool on)
    {
        beginResetModel();
        m_iconMode = on;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_pane.logic().rows().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto& rows = m_pane.logic().rows();
        if (!index.isValid() || static_cast<size_t>(index.row()) >= rows.size())
            return {};
        const CategoryRow& row = rows[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return orbica::ui::OneLineText(QString::fromStdString(
                m_pane.logic().CellText(static_cast<size_t>(index.row()), index.column(), shell::MediaTypes)));
        case Qt::DecorationRole:
            if (index.column() != 0)
                return {};
            // Covers are fetched only in icon mode, so the table never causes a stream to be read.
            if (m_iconMode)
                return Cover(row.number);
            {
                const int image = orbica::GetMediaTypeImageIndex(static_cast<unsigned>(row.mediaType));
                return image >= 0 && image < m_typeIcons.size() ? QVariant(m_typeIcons[image]) : QVariant();
            }
        case Qt::TextAlignmentRole: {
            const int format = m_columns[static_cast<size_t>(index.column())].format;
            return int((format == 1 ? Qt::AlignRight : format == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < static_cast<int>(m_columns.size()))
            return m_columns[static_cast<size_t>(section)].heading;
        return {};
    }
    const std::vector<ColumnInfo>& columns() const { return m_columns; }

private:
    // The cover as drawn in its box: the decoded picture centred on a frame,
    // or an empty frame while it is decoded or when there is none.
    QPixmap Cover(uint16_t number) const
    {
        // The cache owns the pixmap and may delete it at a later insert, so a copy is returned,
        // not the pointer.
        if (const QPixmap* cached = m_covers.object(number))
            return *cached;
        // Views ask again at each repaint. The set keeps them from reading and decoding the same
        // cover twice while the first request is still under way.
        if (!m_requested.count(number)) {
            m_requested.insert(number);
            RequestCover(number);
        }
        return Framed(QImage());
    }
    void RequestCover(uint16_t number) const
    {
        QByteArray bytes = ReadCoverStream(m_pane.logic().categoryPath(), number);
        if (bytes.isEmpty()) {
            // The empty frame is cached too, so an entry without a cover is settled at once.
            m_covers.insert(number, new QPixmap(Framed(QImage())));
            return;
        }
        // Guards against the model being destroyed while the pool works. The pool thread only
        // passes the pointer on; it is tested on the user-interface thread, where the model is
        // also destroyed. The const_cast is needed because data() is const.
        QPointer<CategoryListModel> self(const_cast<CategoryListModel*>(this));
        const int generation = m_generation;
        QThreadPool::globalInstance()->start([self, generation, number, bytes]() {
            QImage image = DecodeCover(bytes, UICategoryListView::COVER_SIZE);
            // Back on the user-interface thread, where the pointer can be asked.
            QMetaObject::invokeMethod(
                qApp, [self, generation, number, image]() {
                    if (self)
                        self->CoverDecoded(generation, number, image);
                },
                Qt::QueuedConnection);
        });
    }
    void CoverDecoded(int generation, uint16_t number, const QImage& image)
    {
        if (generation != m_generation)
            return; // a cover of an earlier show
        m_covers.insert(number, new QPixmap(Framed(image)));
        const auto& rows = m_pane.logic().rows();
        // The row is looked up by number because sorting can have moved the entry since the
        // request.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].number == number) {
                const QModelIndex cell = index(static_cast<int>(i), 0);
                emit dataChanged(cell, cell, {Qt::DecorationRole});
            }
        }
    }
    // The pixmap adds one pixel of frame on each side of the box, and smaller pictures are centred
    // in it. In a box of 100, a picture of 100 by 60 would be drawn at x = 1, y = 21.
    static QPixmap Framed(const QImage& picture)
    {
        const int box = UICategoryListView::COVER_SIZE;
        QPixmap framed(box + 2, box + 2);
        framed.fill(Qt::transparent);
        QPainter painter(&framed);
        painter.setPen(QApplication::palette().color(QPalette::Mid));
        painter.drawRect(0, 0, box + 1, box + 1);
        if (!picture.isNull())
            painter.drawImage(1 + std::max(0, (box - picture.width()) / 2), 1 + std::max(0, (box - picture.height()) / 2),
                              picture);
        return framed;
    }

    UICategoryListView& m_pane;
    std::vector<ColumnInfo> m_columns;
    QList<QIcon> m_typeIcons;
    bool m_iconMode = false;
    mutable QCache<uint16_t, QPixmap> m_covers; // by entry number, dropped at the next show
    mutable std::set<uint16_t> m_requested;    // covers asked for since the last show
    int m_generation = 0;                       // counts shows; late covers of old ones are dropped
};

namespace {

// Delete deletes; Enter opens, as a double click does.
class CategoryKeyFilter : public QObject {
public:
    CategoryKeyFilter(UICategoryListView& pane, QObject* parent) : QObject(parent), m_pane(pane) {}
    // True keeps the key from the view, false lets it through. Enter opens the current row, which
    // need not be the only one selected; with no current row the view gets the key.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (key->key() == Qt::Key_Delete) {
            m_pane.DeleteSelectedEntries();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && view && view->currentIndex().isValid()) {
            m_pane.OpenRow(view->currentIndex().row());
            return true;
        }
        return false;
    }

private:
    UICategoryListView& m_pane;
};

} // namespace

// The views, the model and the key filter are children of the stack, and the connections use it as
// their context, so deleting the stack ends them all.
UICategoryListView::UICategoryListView(QWidget* owner) : m_owner(owner)
{
    m_caption = PaneText(CAPTION_ID, "Entries");
    m_stack = new QStackedWidget(owner);
    m_stack->setObjectName(QStringLiteral("CategoryPane"));
    m_model = new CategoryListModel(*this, m_stack);

    m_details = new QTreeView(m_stack);
    m_details->setObjectName(QStringLiteral("CategoryList"));
    m_details->setRootIsDecorated(false);
    m_details->setUniformRowHeights(true);
    m_details->setItemsExpandable(false);
    m_details->setAllColumnsShowFocus(true);
    m_details->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_details->setModel(m_model);
    m_details->header()->setSectionsClickable(true);
    m_details->header()->setSortIndicatorShown(true);
    // Column -1 shows no arrow, matching the logic, which starts without a sort column.
    m_details->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_details->header()->setStretchLastSection(true);
    for (size_t i = 0; i < m_model->columns().size(); ++i)
        m_details->setColumnWidth(static_cast<int>(i), m_model->columns()[i].width);

    m_icons = new QListView(m_stack);
    m_icons->setObjectName(QStringLiteral("CategoryCovers"));
    m_icons->setViewMode(QListView::IconMode);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setMovement(QListView::Static);
    m_icons->setUniformItemSizes(true);
    // Two pixels more than the cover, for the frame that Framed draws; a smaller size would shrink
    // the pixmap.
    m_icons->setIconSize(QSize(COVER_SIZE + 2, COVER_SIZE + 2));
    m_icons->setGridSize(QSize(COVER_SIZE + 20, COVER_SIZE + 2 + 2 * QFontMetrics(m_icons->font()).height() + 8));
    m_icons->setWordWrap(true);
    m_icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // selectedRows() reports only rows selected in all columns, so without this an icon, which
    // stands for column 0 alone, would not count as selected.
    m_icons->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_icons->setModel(m_model);
    // Has to follow setModel, which gives a view a new selection model of its own.
    m_icons->setSelectionModel(m_details->selectionModel()); // one selection for both forms

    // Shown instead of the list when the category cannot be listed.
    m_failure = new QLabel(m_stack);
    m_failure->setObjectName(QStringLiteral("CategoryFailure"));
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignCenter);

    m_stack->addWidget(m_details);
    m_stack->addWidget(m_icons);
    m_stack->addWidget(m_failure);
    m_stack->setCurrentWidget(m_details);

    auto* keys = new CategoryKeyFilter(*this, m_stack);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_details), static_cast<QAbstractItemView*>(m_icons)}) {
        view->installEventFilter(keys);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(view, &QAbstractItemView::doubleClicked, m_stack,
                         [this](const QModelIndex& index) { OpenRow(index.row()); });
        QObject::connect(view, &QWidget::customContextMenuRequested, m_stack, [this, view](const QPoint& at) {
            if (SelectedRows().empty())
                return;
            QMenu menu(view);
            QAction* remove = menu.addAction(PaneText(TEXT_DELETE, "Delete"));
            const shell::CLibraryController* controller = PaneLibrary();
            remove->setEnabled(controller && controller->isOpen() && !controller->isReadOnly());
            if (menu.exec(view->viewport()->mapToGlobal(at)) == remove)
                DeleteSelectedEntries();
        });
    }
    QObject::connect(m_details->header(), &QHeaderView::sectionClicked, m_stack,
                     [this](int column) { SortByColumn(column); });
    QObject::connect(m_details->selectionModel(), &QItemSelectionModel::selectionChanged, m_stack,
                     [this]() { ShowSelectedEntryPage(); });
    // The widths the user gave the columns last, kept as they change.
    QHeaderView* header = m_details->header();
    // Restored before sectionResized is connected, so that loading does not write the widths back
    // through the handler. It comes after the widths from the settings, so the user's own win.
    shell::LoadHeaderWidths(*header, QStringLiteral("category"));
    QObject::connect(header, &QHeaderView::sectionResized, m_stack,
                     [header]() { shell::SaveHeaderWidths(*header, QStringLiteral("category")); });
}

// The model reads m_logic, and members are destroyed only after this body, so the model is gone
// first.
UICategoryListView::~UICategoryListView() { delete m_stack; }

QWidget* UICategoryListView::MainWindow() const { return m_owner ? m_owner->window() : nullptr; }

// Both arguments are ignored: the category comes from theCurrentPosition. Gives 1 when the rows
// were loaded, 0 when no library is open or the load failed.
int UICategoryListView::ShowContent(int, qintptr)
{
    shell::CLibraryController* controller = PaneLibrary();
    Error error(ErrorCode::NotFound, "no library is open");
    if (controller && controller->isOpen()) {
        shell::LockedLibrary locked = controller->LockLibrary();
        error = m_logic.Load(locked->GetCatalogDoc(), theCurrentPosition.categoryPath());
    } else {
        m_logic.Clear();
    }
    // A failed show leaves an empty list, never the last category's rows;
    // a damaged one says why in its place.
    m_model->Refresh(true);
    // Only a damaged category gets a message; with no library or no such category the list is just
    // empty. The text also decides what ShowCurrentForm shows, so it is set first.
    m_failure->setText(error.code == ErrorCode::Corrupt ? QString::fromStdString(error.message) : QString());
    ShowCurrentForm();
    return error ? 0 : 1;
}

QString UICategoryListView::failureText() const { return m_failure->text(); }

void UICategoryListView::ShowCurrentForm()
{
    // A failure text outranks the view mode, so switching modes does not hide it.
    if (!m_failure->text().isEmpty())
        m_stack->setCurrentWidget(m_failure);
    else
        m_stack->setCurrentWidget(m_viewMode == 1 ? static_cast<QWidget*>(m_icons) : static_cast<QWidget*>(m_details));
}

void UICategoryListView::Refill() { m_model->Refresh(false); }

void UICategoryListView::SortByColumn(int column)
{
    // A click on the sorted column turns its direction; another column
    // starts ascending. The media-type column moves the arrow only.
    const bool ascending = column == m_logic.sortColumn() ? !m_logic.ascending() : true;
    m_logic.Sort(column, ascending);
    m_details->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The selection remembers row numbers, which can belong to other entries after sorting.
    m_details->clearSelection();
    Refill();
}

std::vector<int> UICategoryListView::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_details->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Opens an entry by asking the main window to select it in the tree; the pane itself changes
// nothing. A row out of range is ignored.
void UICategoryListView::OpenRow(int row)
{
    const auto& rows = m_logic.rows();
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return;
    shell::SendPrivateMessageCarrying(MainWindow(), shell::WM_SELECT_TREE_POSITION, m_logic.categoryPath(), 0,
                                      rows[static_cast<size_t>(row)].number);
}

void UICategoryListView::ShowSelectedEntryPage()
{
    const std::vector<int> selected = SelectedRows();
    QWidget* window = MainWindow();
    // Nothing is sent for no row or several rows, or while the main window answers 0 to the
    // question for a property page.
    if (selected.size() != 1 || !window || shell::SendPrivateMessage(window, shell::WM_HAS_PROPERTY_PAGE) == 0)
        return;
    // Page type 0 with node kind 1 (an entry), not forced; the key's high
    // word is the entry number, its low word the same for every row.
    const uint16_t number = m_logic.rows()[static_cast<size_t>(selected.front())].number;
    const uint16_t category = m_logic.categoryPath().empty() ? 0 : m_logic.categoryPath().back();
    // Entry 5 in category 3 gives the key 5 * 65536 + 3 = 327683.
    shell::SendPrivateMessage(window, shell::WM_SHOW_BOTTOM_ITEM, quintptr{CTreePosition::KIND_ENTRY} << 8,
                              static_cast<qintptr>((quintptr{number} << 16) | category));
}

void UICategoryListView::DeleteSelectedEntries()
{
    shell::CLibraryController* controller = PaneLibrary();
    const std::vector<int> selected = SelectedRows();
    if (selected.empty() || !controller || !controller->isOpen() || controller->isReadOnly())
        return;
    if (!shell::AskYesNo(MainWindow(), PaneText(TEXT_DELETE_QUESTION, "Do you really want to delete the selected entries?")))
        return;
    std::vector<uint16_t> numbers;
    // Row numbers are turned into entry numbers first, because DeleteEntries reloads the rows.
    for (int row : selected)
        numbers.push_back(m_logic.rows()[static_cast<size_t>(row)].number);
    Error error;
    {
        // The inner block ends the lock before the error box and the private messages, so it is
        // not held while other code handles them.
        shell::LockedLibrary locked = controller->LockLibrary();
        storage::Storage root = locked->GetStorage();
        error = m_logic.DeleteEntries(locked->GetCatalogDoc(), root, numbers);
    }
    m_model->Refresh(true);
    // Other errors can strike after some entries have gone, so the messages below are sent even
    // then.
    if (error) {
        shell::ShowError(MainWindow(), QString::fromStdString(error.describe()));
        if (error.code == ErrorCode::NotFound)
            return; // nothing was deleted
    }
    // A copy, so that a show started by these messages cannot change it.
    library::CategoryPath path = m_logic.categoryPath();
    QWidget* window = MainWindow();
    shell::SendPrivateMessage(window, shell::WM_LIBRARY_MODIFIED, 0);
    shell::SendPrivateMessage(window, shell::WM_REBUILD_LIBRARY_TREE);
    // Sent last, so that the selection applies to the rebuilt tree.
    shell::SendPrivateMessageCarrying(window, shell::WM_SELECT_TREE_POSITION, path, 0, WHOLE_CATEGORY);
}

void UICategoryListView::Show(bool show)
{
    m_stack->setVisible(show);
    m_stack->setEnabled(show);
}

void UICategoryListView::SetRect(const QRect& rect) { m_stack->setGeometry(rect); }

int UICategoryListView::SetViewMode(int mode)
{
    m_viewMode = mode;
    // Set before the form is switched, so the icon view already gets covers when it appears. Any
    // mode but 1 means the table.
    m_model->SetIconMode(mode == 1);
    ShowCurrentForm();
    return mode;
}

} // namespace orbica::panes
