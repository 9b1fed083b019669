/*
 * Shows a folder's recorded pictures as an icon list and opens their files. ShowPictures stores
 * the records in the pane and resets the model, which keeps no copy but reads them through
 * pictures() when the list asks for a row. Painting a row asks the decoder for its cell and may
 * get an empty frame; cellReady later makes the model announce the change, and the list asks
 * again. Double clicks and the menu pass a row to PictureFile, which looks for the file on disc at
 * that moment.
 */
#include "panes/thumbs/UIThumbnailView.h"

#include "panes/PaneServices.h"
#include "panes/thumbs/ThumbnailDecoder.h"

#include "platform/storage/ByteStream.h"
#include "ui/CLibraryController.h"
#include "ui/ProgramGlobals.h"
#include "ui/controls/OneLineText.h"

#include <QAbstractListModel>
#include <QDesktopServices>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QUrl>

namespace orbica::panes {

namespace {

// Has to equal the side that ThumbnailDecoder::CellPicture draws, box + 8: here 64 + 8 = 72
// pixels.
constexpr int CELL = UIThumbnailView::THUMBNAIL_BOX + 8;

} // namespace

// Row n of this model is pictures()[n] of the pane, not PictureInfo::row, which counts the files
// pane's rows.
class ThumbnailListModel : public QAbstractListModel {
public:
    ThumbnailListModel(UIThumbnailView& pane, QObject* parent)
        : QAbstractListModel(parent), m_pane(pane), m_decoder(UIThumbnailView::THUMBNAIL_BOX, this),
          m_labels(UIThumbnailView::TooltipLabels())
    {
        // The decoder emits this from a call queued to its own thread, so the list is not touched
        // from a worker. Only the decoration is announced, as the texts do not depend on decoding.
        connect(&m_decoder, &ThumbnailDecoder::cellReady, this, [this](int row) {
            const QModelIndex changed = index(row, 0);
            emit dataChanged(changed, changed, {Qt::DecorationRole});
        });
    }
    void Reset(std::shared_ptr<storage::ByteStream> stream)
    {
        beginResetModel();
        shell::CLibraryController* controller = PaneLibrary();
        // Decoded cells are keyed by row number, so they must go when the pictures change, or a
        // row would show an earlier folder's picture. Without a controller the workers read the
        // stream with no library lock.
        m_decoder.Reset(std::move(stream), controller ? &controller->lock() : nullptr);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_pane.pictures().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const PictureInfo& picture = m_pane.pictures()[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(picture.dimensions) + "\n" + orbica::ui::OneLineText(QString::fromStdString(picture.name));
        case Qt::ToolTipRole:
            return PlainTooltip(QString::fromStdString(ThumbnailPaneLogic::TooltipText(picture, m_labels)));
        case Qt::DecorationRole: {
            const QPalette& palette = m_pane.listView()->palette();
            return m_decoder.Cell(index.row(), picture,
                                  {palette.color(QPalette::Button), palette.color(QPalette::Light),
                                   palette.color(QPalette::Dark)});
        }
        default: return {};
        }
    }
    ThumbnailDecoder& decoder() { return m_decoder; }

private:
    UIThumbnailView& m_pane;
    // Mutable because data() is const while Cell() queues work and fills the cache.
    mutable ThumbnailDecoder m_decoder;
    PictureTooltipLabels m_labels;
};

PictureTooltipLabels UIThumbnailView::TooltipLabels()
{
    PictureTooltipLabels labels;
    labels.bytes = PaneText(685, "bytes").toStdString();
    labels.maker = PaneText(680, "Camera maker").toStdString();
    labels.model = PaneText(681, "Camera model").toStdString();
    labels.exposureTime = PaneText(682, "Exposure time").toStdString();
    labels.fNumber = PaneText(683, "F-number").toStdString();
    labels.exposureProgram = PaneText(684, "Exposure program").toStdString();
    labels.comment = PaneText(547, "Comment").toStdString();
    labels.programNames = shell::ExposurePrograms; // the interface's names, by EXIF code
    return labels;
}

UIThumbnailView::UIThumbnailView(QWidget* owner) : m_owner(owner)
{
    m_caption = PaneText(CAPTION_ID, "Thumbnails");
    m_list = new QListView(owner);
    m_list->setObjectName(QStringLiteral("ThumbnailList"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setUniformItemSizes(true);
    m_list->setIconSize(QSize(CELL, CELL));
    const int line = m_list->fontMetrics().height();
    // Leaves room for two lines of text, dimensions and name: with a font height of 16 the grid is
    // 112 wide and 72 + 32 + 14 = 118 high.
    m_list->setGridSize(QSize(CELL + 40, CELL + 2 * line + 14));
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_model = new ThumbnailListModel(*this, m_list);
    m_list->setModel(m_model);
    // The list is the context object of both connections, so the captured pane pointer is not used
    // once the list is gone.
    QObject::connect(m_list, &QAbstractItemView::doubleClicked, m_list,
                     [this](const QModelIndex& index) { OpenPicture(index.row()); });
    QObject::connect(m_list, &QWidget::customContextMenuRequested, m_list, [this](const QPoint& at) { ShowMenu(at); });
}

// The model and its decoder go with the list, and the decoder waits for its workers. This runs
// before the pane's members are destroyed, which the model still refers to.
UIThumbnailView::~UIThumbnailView() { delete m_list; }

void UIThumbnailView::ShowPictures(std::shared_ptr<storage::ByteStream> thumbnails, std::vector<PictureInfo> pictures,
                                   const QString& diskFolder)
{
    // Set before the model is reset, because the list counts the rows anew when the reset ends.
    m_pictures = std::move(pictures);
    m_diskFolder = diskFolder;
    m_stream = thumbnails;
    m_model->Reset(std::move(thumbnails));
}

void UIThumbnailView::GetTitleText(QString* out) const { *out = PaneText(TITLE_ID, "Pictures"); }

QString UIThumbnailView::PictureFile(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_pictures.size())
        return {};
    const std::string path =
        ThumbnailPaneLogic::PictureFile(m_diskFolder.toStdString(), m_pictures[static_cast<size_t>(index)].name);
    if (path.empty() || !QFileInfo(QString::fromStdString(path)).isFile())
        return {};
    return QString::fromStdString(path);
}

bool UIThumbnailView::OpenPicture(int index) const
{
    const QString path = PictureFile(index);
    return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool UIThumbnailView::ExplorePicture(int index) const
{
    const QString path = PictureFile(index);
    return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void UIThumbnailView::ShowMenu(const QPoint& at)
{
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // The selection comes in no set order, so the smallest row is searched for: rows 5, 2 and 9
    // give 2. The menu acts on that one picture.
    int first = selected.front().row();
    for (const QModelIndex& index : selected)
        first = std::min(first, index.row());
    const bool atHand = !PictureFile(first).isEmpty();
    QMenu menu(m_list);
    QAction* open = menu.addAction(PaneText(9120, "&Open"));
    QAction* explore = menu.addAction(PaneText(9121, "Show in its &folder"));
    menu.setDefaultAction(open);
    open->setEnabled(atHand);
    explore->setEnabled(atHand);
    // Waits for the user and gives null when the menu is dismissed, so neither branch runs. Both
    // actions look for the file again, since the disc may have gone while the menu was open.
    QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(at));
    if (chosen == open)
        OpenPicture(first);
    else if (chosen == explore)
        ExplorePicture(first);
}

void UIThumbnailView::Show(bool show)
{
    m_list->setVisible(show);
    m_list->setEnabled(show);
}

// The rectangle is in the coordinates of the owner, the list's parent.
void UIThumbnailView::SetRect(const QRect& rect) { m_list->setGeometry(rect); }

} // namespace orbica::panes
