#include "panes/thumbs/UIThumbnailView.h"

#include "panes/PaneServices.h"

#include "platform/storage/ByteStream.h"
#include "ui/CLibraryController.h"

#include <QAbstractListModel>
#include <QCache>
#include <QDesktopServices>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QUrl>

#include <mutex>

namespace orbica::panes {

namespace {

constexpr int THUMBNAIL_CACHE_PICTURES = 2000; // decoded thumbnails kept at once
constexpr int CELL = UIThumbnailView::THUMBNAIL_BOX + 8;

// The cell's picture: the thumbnail centred in a raised box with a sunken
// frame around it; a 2 x 2 frame at the centre when there is none.
QPixmap CellPicture(const QImage& thumbnail, const QPalette& palette)
{
    QPixmap cell(CELL, CELL);
    cell.fill(palette.color(QPalette::Button));
    QPainter painter(&cell);
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(0, 0, CELL - 1, 0);
    painter.drawLine(0, 0, 0, CELL - 1);
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(CELL - 1, 0, CELL - 1, CELL - 1);
    painter.drawLine(0, CELL - 1, CELL - 1, CELL - 1);
    const QSize size = thumbnail.isNull() ? QSize(2, 2) : thumbnail.size().boundedTo({CELL - 4, CELL - 4});
    const QRect area((CELL - size.width()) / 2, (CELL - size.height()) / 2, size.width(), size.height());
    if (!thumbnail.isNull())
        painter.drawImage(area, thumbnail);
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(area.left() - 1, area.top() - 1, area.right() + 1, area.top() - 1);
    painter.drawLine(area.left() - 1, area.top() - 1, area.left() - 1, area.bottom() + 1);
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(area.right() + 1, area.top() - 1, area.right() + 1, area.bottom() + 1);
    painter.drawLine(area.left() - 1, area.bottom() + 1, area.right() + 1, area.bottom() + 1);
    return cell;
}

} // namespace

class ThumbnailListModel : public QAbstractListModel {
public:
    ThumbnailListModel(UIThumbnailView& pane, QObject* parent)
        : QAbstractListModel(parent), m_pane(pane), m_cells(THUMBNAIL_CACHE_PICTURES), m_labels(UIThumbnailView::TooltipLabels())
    {
    }
    void Reset(std::shared_ptr<storage::ByteStream> stream)
    {
        beginResetModel();
        m_stream = std::move(stream);
        m_cells.clear();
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
            return QString::fromStdString(picture.dimensions) + "\n" + QString::fromStdString(picture.name);
        case Qt::ToolTipRole: return QString::fromStdString(ThumbnailPaneLogic::TooltipText(picture, m_labels));
        case Qt::DecorationRole: return Cell(index.row(), picture);
        default: return {};
        }
    }

private:
    QPixmap Cell(int row, const PictureInfo& picture) const
    {
        if (QPixmap* cached = m_cells.object(row))
            return *cached;
        QImage thumbnail;
        std::string bytes;
        if (m_stream && picture.thumbOffset >= 0) {
            shell::CLibraryController* controller = PaneLibrary();
            if (controller) {
                std::lock_guard<LibraryLock> guard(controller->lock());
                // A record that does not read leaves no bytes: the cell shows no picture.
                (void)ThumbnailPaneLogic::ReadThumbnail(*m_stream, picture, bytes);
            }
        }
        if (!bytes.empty())
            thumbnail.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
        if (thumbnail.width() > UIThumbnailView::THUMBNAIL_BOX || thumbnail.height() > UIThumbnailView::THUMBNAIL_BOX)
            thumbnail = thumbnail.scaled(UIThumbnailView::THUMBNAIL_BOX, UIThumbnailView::THUMBNAIL_BOX,
                                         Qt::KeepAspectRatio, Qt::SmoothTransformation);
        auto* cell = new QPixmap(CellPicture(thumbnail, m_pane.listView()->palette()));
        const QPixmap copy = *cell;
        m_cells.insert(row, cell);
        return copy;
    }

    UIThumbnailView& m_pane;
    std::shared_ptr<storage::ByteStream> m_stream;
    mutable QCache<int, QPixmap> m_cells;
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
    m_list->setGridSize(QSize(CELL + 40, CELL + 2 * line + 14));
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_model = new ThumbnailListModel(*this, m_list);
    m_list->setModel(m_model);
    QObject::connect(m_list, &QAbstractItemView::doubleClicked, m_list,
                     [this](const QModelIndex& index) { OpenPicture(index.row()); });
    QObject::connect(m_list, &QWidget::customContextMenuRequested, m_list, [this](const QPoint& at) { ShowMenu(at); });
}

UIThumbnailView::~UIThumbnailView() { delete m_list; }

void UIThumbnailView::ShowPictures(std::shared_ptr<storage::ByteStream> thumbnails, std::vector<PictureInfo> pictures,
                                   const QString& diskFolder)
{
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

void UIThumbnailView::SetRect(const QRect& rect) { m_list->setGeometry(rect); }

} // namespace orbica::panes
