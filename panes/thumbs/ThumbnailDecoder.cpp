#include "panes/thumbs/ThumbnailDecoder.h"

#include "catalogue/LibraryLock.h"
#include "platform/storage/ByteStream.h"

#include <QPainter>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace orbica::panes {

struct ThumbnailDecoder::Source {
    std::shared_ptr<storage::ByteStream> stream;
    LibraryLock* lock = nullptr;
    std::mutex reading;             // one reader of the stream at a time
    std::atomic<int> focusRow{0};   // the row asked for last
    std::atomic<bool> dropped{false}; // replaced or the decoder is going: stop waiting for the lock
};

namespace {

constexpr auto LOCK_RETRY = std::chrono::milliseconds(2);

// Takes the library's lock unless the source is dropped first: the
// user-interface thread may hold the lock while it waits for the workers.
bool LockUnlessDropped(LibraryLock& lock, const std::atomic<bool>& dropped)
{
    while (!lock.try_lock()) {
        if (dropped.load(std::memory_order_relaxed))
            return false;
        std::this_thread::sleep_for(LOCK_RETRY);
    }
    return true;
}

} // namespace

ThumbnailDecoder::ThumbnailDecoder(int box, QObject* parent)
    : QObject(parent), m_box(box), m_source(std::make_shared<Source>()), m_cells(MAX_CACHED_CELLS)
{
    m_pool.setMaxThreadCount(WORKERS);
}

ThumbnailDecoder::~ThumbnailDecoder()
{
    m_source->dropped.store(true);
    m_pool.clear();
    m_pool.waitForDone();
}

void ThumbnailDecoder::Reset(std::shared_ptr<storage::ByteStream> stream, LibraryLock* lock)
{
    m_pool.clear(); // queued work of the old records; running work finds its source replaced
    m_source->dropped.store(true);
    auto source = std::make_shared<Source>();
    source->stream = std::move(stream);
    source->lock = lock;
    m_source = std::move(source);
    m_cells.clear();
    m_pending.clear();
}

QImage ThumbnailDecoder::DecodeThumbnail(const std::string& bytes, int box)
{
    QImage thumbnail;
    if (bytes.empty() || !thumbnail.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                                 static_cast<int>(bytes.size())))
        return {};
    if (thumbnail.width() > box || thumbnail.height() > box)
        thumbnail = thumbnail.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return thumbnail;
}

QImage ThumbnailDecoder::CellPicture(const QImage& thumbnail, int box, const Colours& colours)
{
    const int side = box + 8;
    QImage cell(side, side, QImage::Format_ARGB32_Premultiplied);
    cell.fill(colours.button);
    QPainter painter(&cell);
    painter.setPen(colours.light);
    painter.drawLine(0, 0, side - 1, 0);
    painter.drawLine(0, 0, 0, side - 1);
    painter.setPen(colours.dark);
    painter.drawLine(side - 1, 0, side - 1, side - 1);
    painter.drawLine(0, side - 1, side - 1, side - 1);
    const QSize size = thumbnail.isNull() ? QSize(2, 2) : thumbnail.size().boundedTo({side - 4, side - 4});
    const QRect area((side - size.width()) / 2, (side - size.height()) / 2, size.width(), size.height());
    if (!thumbnail.isNull())
        painter.drawImage(area, thumbnail);
    painter.setPen(colours.dark);
    painter.drawLine(area.left() - 1, area.top() - 1, area.right() + 1, area.top() - 1);
    painter.drawLine(area.left() - 1, area.top() - 1, area.left() - 1, area.bottom() + 1);
    painter.setPen(colours.light);
    painter.drawLine(area.right() + 1, area.top() - 1, area.right() + 1, area.bottom() + 1);
    painter.drawLine(area.left() - 1, area.bottom() + 1, area.right() + 1, area.bottom() + 1);
    return cell;
}

QPixmap ThumbnailDecoder::Cell(int row, const PictureInfo& picture, const Colours& colours)
{
    if (QPixmap* cached = m_cells.object(row))
        return *cached;
    if (m_emptyCell.isNull() || m_emptyColour != colours.button.rgba()) {
        m_emptyCell = QPixmap::fromImage(CellPicture(QImage(), m_box, colours));
        m_emptyColour = colours.button.rgba();
    }
    if (!m_source->stream || picture.thumbOffset < 0)
        return m_emptyCell; // nothing to decode: the frame is the cell
    m_source->focusRow.store(row, std::memory_order_relaxed);
    if (m_pending.contains(row))
        return m_emptyCell;
    m_pending.insert(row);
    std::shared_ptr<Source> source = m_source;
    const int box = m_box;
    // Newer requests first: what the user looks at now comes before what scrolled past.
    m_pool.start(
        [this, source, row, picture, box, colours] {
            QImage cell;
            if (std::abs(row - source->focusRow.load(std::memory_order_relaxed)) <= FOCUS_WINDOW_ROWS) {
                std::string bytes;
                const bool locked = !source->lock || LockUnlessDropped(*source->lock, source->dropped);
                if (locked) {
                    std::unique_lock<LibraryLock> library;
                    if (source->lock)
                        library = std::unique_lock<LibraryLock>(*source->lock, std::adopt_lock);
                    std::lock_guard<std::mutex> reading(source->reading);
                    // A record that does not read leaves no bytes: the cell shows no picture.
                    (void)ThumbnailPaneLogic::ReadThumbnail(*source->stream, picture, bytes);
                }
                if (locked)
                    cell = CellPicture(DecodeThumbnail(bytes, box), box, colours);
            }
            QMetaObject::invokeMethod(this, [this, source, row, cell] { Finished(source, row, cell); },
                                      Qt::QueuedConnection);
        },
        ++m_sequence);
    return m_emptyCell;
}

void ThumbnailDecoder::Finished(const std::shared_ptr<Source>& source, int row, const QImage& cell)
{
    if (source != m_source)
        return; // records of an earlier folder
    m_pending.remove(row);
    if (cell.isNull())
        return; // left while it was far from view: asked for again when it shows
    m_cells.insert(row, new QPixmap(QPixmap::fromImage(cell)));
    emit cellReady(row);
}

} // namespace orbica::panes
