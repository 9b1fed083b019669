/*
 * Shows one cover picture with scroll bars and zoom, from a library stream or a picture file.
 * UICoverView reads the bytes on the calling thread; for a stream it first tries the cache of
 * decoded pictures, otherwise CoverWindow decodes on a pool thread and comes back through a queued
 * call. Both ways end in SetPicture, which settles the zoom, then the scaled copy, then the layout
 * that painting reads. m_generation ties a decode to the latest request, and zoomShown leads back
 * to UICoverView, which writes the new percentage to the status pane.
 */
#include "panes/cover/UICoverView.h"

#include "panes/PaneServices.h"

#include "platform/storage/StorageStream.h"
#include "ui/CLibraryController.h"
#include "ui/PrivateMessages.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCache>
#include <QContextMenuEvent>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QThreadPool>
#include <QWheelEvent>

#include <mutex>

namespace orbica::panes {

namespace {

constexpr uint64_t MAX_COVER_BYTES = 64u << 20; // a cover stream larger than this is not read
// The limit counts pixels, not file size: a 4000 x 3000 picture at 4 bytes a pixel costs 48
// million of about 67 million, so two of them do not fit together.
constexpr int COVER_CACHE_BYTES = 64 << 20;     // decoded covers kept, by their pixel bytes
const QColor BACKGROUND(0xEF, 0xEF, 0xEF);
constexpr unsigned TEXT_ZOOM_IN = 9196;
constexpr unsigned TEXT_ZOOM_OUT = 9197;
constexpr unsigned TEXT_FIT = 9198;

// One cache serves all cover windows and outlives them. QCache has no locking, so use it on the
// user-interface thread only; the pool thread leaves the insert to the queued call.
QCache<QString, QImage>& DecodedCovers()
{
    static QCache<QString, QImage> cache(COVER_CACHE_BYTES);
    return cache;
}


// Runs on a pool thread, so it works with QImage and touches no widget. Data that cannot be
// decoded gives a null image, which SetPicture shows as no picture.
QImage Decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, so the width and height used for zoom and layout
    // are those of the upright picture.
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

CoverWindow::CoverWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CoverWindow"));
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus); // the keys scroll a large picture
    m_horizontal = new QScrollBar(Qt::Horizontal, this);
    m_vertical = new QScrollBar(Qt::Vertical, this);
    m_horizontal->hide();
    m_vertical->hide();
    // The bars hold the only record of the scroll position; paintEvent reads their values, so a
    // change needs nothing but a repaint.
    QObject::connect(m_horizontal, &QScrollBar::valueChanged, this, [this] { update(); });
    QObject::connect(m_vertical, &QScrollBar::valueChanged, this, [this] { update(); });
}

void CoverWindow::SetPicture(const QImage& picture)
{
    m_picture = picture;
    ++m_shown;
    if (m_fit) {
        // Laid out at full size first: a large picture fits the view its
        // scroll bars leave.
        Relayout();
        m_zoom = CoverZoomLogic::FitZoom(m_layout.viewWidth, m_layout.viewHeight, m_picture.width(), m_picture.height());
    }
    // The scaled copy must exist before the layout, which measures it.
    MakeZoomed();
    Relayout();
    update();
    if (zoomShown)
        zoomShown();
}

void CoverWindow::ShowEncoded(const QByteArray& bytes, const QString& key)
{
    // Counted up before the test for empty bytes, so that clearing the picture also outdates a
    // decode still running. If request 1 finishes after request 2 was made, 1 no longer matches
    // and its picture is neither shown nor cached.
    const int generation = ++m_generation;
    if (bytes.isEmpty()) {
        SetPicture({});
        return;
    }
    QPointer<CoverWindow> self(this);
    QThreadPool::globalInstance()->start([self, bytes, key, generation] {
        QImage decoded = Decode(bytes);
        QMetaObject::invokeMethod(
            self.data() ? static_cast<QObject*>(self.data()) : QThreadPool::globalInstance(),
            [self, decoded, key, generation] {
                if (!self || self->m_generation != generation)
                    return; // another picture was asked for meanwhile
                // QCache discards an object that costs more than the whole cache, so the cost is
                // capped at the limit; a larger picture is then kept as the only entry.
                if (!key.isEmpty() && !decoded.isNull())
                    DecodedCovers().insert(key, new QImage(decoded),
                                           static_cast<int>(std::min<qsizetype>(decoded.sizeInBytes(), COVER_CACHE_BYTES)));
                self->SetPicture(decoded);
            },
            Qt::QueuedConnection);
    });
}

void CoverWindow::ShowCached(const QString& key, bool* found)
{
    *found = false;
    if (QImage* cached = DecodedCovers().object(key)) {
        // A hit starts no decode, so the count must rise here, or an earlier decode could replace
        // this picture. After a miss the caller goes on to ShowEncoded, which counts.
        ++m_generation;
        *found = true;
        SetPicture(*cached);
    }
}

void CoverWindow::MakeZoomed()
{
    if (m_zoom == 100 || m_picture.isNull()) {
        // A null m_zoomed tells Relayout and paintEvent to use m_picture itself, which saves a
        // second copy at 100 percent.
        m_zoomed = QImage();
        return;
    }
    // Scaling starts from the full-size picture each time, so repeated zoom steps do not add up
    // their blur.
    m_zoomed = m_picture.scaled(CoverZoomLogic::Scaled(m_picture.width(), m_zoom),
                                CoverZoomLogic::Scaled(m_picture.height(), m_zoom), Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation);
}

void CoverWindow::Apply(CoverZoomLogic::Command command)
{
    if (command == CoverZoomLogic::Command::Fit) {
        m_fit = true;
        m_zoom = CoverZoomLogic::FitZoom(m_layout.viewWidth, m_layout.viewHeight, m_picture.width(), m_picture.height());
    } else {
        // A step leaves fit mode but starts from the fitted zoom: zooming in from a fit of 37
        // gives 47, and the next picture keeps 47.
        m_fit = false;
        m_zoom = CoverZoomLogic::ZoomAfter(command, m_zoom);
    }
    MakeZoomed();
    Relayout();
    update();
    if (zoomShown)
        zoomShown();
}

void CoverWindow::Relayout()
{
    const QImage& shown = m_zoomed.isNull() ? m_picture : m_zoomed;
    // The extra pixel stays blank between a bar and the frame. With an extent of 16 and a height
    // of 202, the view is 183 high, the horizontal bar covers rows 184 to 199, row 200 is blank
    // and row 201 is the frame.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
    m_layout = CoverZoomLogic::Layout(width(), height(), shown.width(), shown.height(), bar);
    m_horizontal->setVisible(m_layout.horizontalBar && !shown.isNull());
    m_vertical->setVisible(m_layout.verticalBar && !shown.isNull());
    m_horizontal->setGeometry(1, 1 + m_layout.viewHeight, m_layout.viewWidth, bar - 1);
    m_vertical->setGeometry(1 + m_layout.viewWidth, 1, bar - 1, m_layout.viewHeight);
    m_horizontal->setRange(0, m_layout.maxX);
    m_vertical->setRange(0, m_layout.maxY);
    m_horizontal->setPageStep(std::max(1, m_layout.viewWidth));
    m_vertical->setPageStep(std::max(1, m_layout.viewHeight));
    // Each new layout, whether from a picture, a zoom or a resize, starts again at the top left
    // corner.
    m_horizontal->setValue(0);
    m_vertical->setValue(0);
}

void CoverWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), BACKGROUND);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QImage& shown = m_zoomed.isNull() ? m_picture : m_zoomed;
    if (shown.isNull())
        return;
    // Only the visible part is drawn: with a view 183 wide and the bar at 40, columns 40 to 222 of
    // a wide picture appear from x = 1.
    const QRect source(m_horizontal->value(), m_vertical->value(), std::min(shown.width(), m_layout.viewWidth),
                       std::min(shown.height(), m_layout.viewHeight));
    painter.drawImage(QPoint(1 + m_layout.xOffset, 1 + m_layout.yOffset), shown, source);
}

void CoverWindow::resizeEvent(QResizeEvent*)
{
    Relayout();
}

void CoverWindow::wheelEvent(QWheelEvent* event)
{
    // Without a vertical bar the plain wheel moves the horizontal one, so a picture that is only
    // too wide still scrolls.
    const bool across = event->angleDelta().x() != 0 || (event->modifiers() & Qt::ShiftModifier) ||
                        !m_vertical->isVisible();
    QScrollBar* bar = across ? m_horizontal : m_vertical;
    if (!bar->isVisible()) {
        event->ignore();
        return;
    }
    QCoreApplication::sendEvent(bar, event);
}

void CoverWindow::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* down = m_vertical->isVisible() ? m_vertical : m_horizontal;
    struct Key {
        int key;
        QScrollBar* bar;
        QAbstractSlider::SliderAction action;
    };
    const Key keys[] = {
        {Qt::Key_Left, m_horizontal, QAbstractSlider::SliderSingleStepSub},
        {Qt::Key_Right, m_horizontal, QAbstractSlider::SliderSingleStepAdd},
        {Qt::Key_Up, m_vertical, QAbstractSlider::SliderSingleStepSub},
        {Qt::Key_Down, m_vertical, QAbstractSlider::SliderSingleStepAdd},
        {Qt::Key_PageUp, down, QAbstractSlider::SliderPageStepSub},
        {Qt::Key_PageDown, down, QAbstractSlider::SliderPageStepAdd},
        {Qt::Key_Home, down, QAbstractSlider::SliderToMinimum},
        {Qt::Key_End, down, QAbstractSlider::SliderToMaximum},
    };
    // A key whose bar is hidden falls through to QWidget, which leaves it for the parent widget.
    for (const Key& key : keys) {
        if (event->key() == key.key && key.bar->isVisible()) {
            key.bar->triggerAction(key.action);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void CoverWindow::contextMenuEvent(QContextMenuEvent* event)
{
    using Command = CoverZoomLogic::Command;
    QMenu menu(this);
    struct Item {
        const char* text;
        Command command;
        int checkedZoom; // 0: none
    };
    const Item items[] = {{"Zoom &in", Command::ZoomIn, 0},     {"Zoom &out", Command::ZoomOut, 0},
                          {"&30%", Command::Zoom30, 30},        {"&50%", Command::Zoom50, 50},
                          {"&80%", Command::Zoom80, 80},        {"&100%", Command::Zoom100, 100},
                          {"&Fit to window", Command::Fit, -1}};
    for (const Item& item : items) {
        // The named commands speak the interface language; the steps are numbers.
        const unsigned textId = item.command == Command::ZoomIn    ? TEXT_ZOOM_IN
                                : item.command == Command::ZoomOut ? TEXT_ZOOM_OUT
                                : item.command == Command::Fit     ? TEXT_FIT
                                                                   : 0;
        QAction* action = menu.addAction(textId ? PaneText(textId, item.text) : QString::fromLatin1(item.text));
        action->setData(static_cast<int>(item.command));
        if (item.checkedZoom != 0) {
            action->setCheckable(true);
            // The value -1 marks the fit entry, which follows m_fit. In fit mode no percentage is
            // checked, even when the fit happens to come to 50.
            action->setChecked(item.checkedZoom < 0 ? m_fit : !m_fit && m_zoom == item.checkedZoom);
        }
    }
    if (QAction* chosen = menu.exec(event->globalPos()))
        Apply(static_cast<Command>(chosen->data().toInt()));
}

UICoverView::UICoverView(QWidget* owner)
{
    m_window = new CoverWindow(owner);
    m_window->zoomShown = [this]() { UpdateZoomText(); };
}

void UICoverView::UpdateZoomText() const
{
    QWidget* frame = m_window->window();
    auto* pane = frame ? frame->findChild<QLabel*>(QStringLiteral("StatusPane751")) : nullptr;
    if (!pane)
        return;
    QString caption;
    GetCaption(&caption);
    QString text;
    if (auto files = shell::AskPrivateMessage<std::string>(frame, shell::WM_GET_PAGE_CAPTION, PANE_FOLDERS_FILES))
        text = QString::fromStdString(*files);
    // Trimming removes the two blanks in front when the files page gives no caption.
    pane->setText((text + QStringLiteral("  ") + caption).trimmed());
}

// Deleting the window also takes it out of its parent's children. The view must be destroyed
// before the owner, which would otherwise delete the window first.
UICoverView::~UICoverView() { delete m_window; }

int UICoverView::ShowContent(int, qintptr lParam)
{
    const auto* content = reinterpret_cast<const CoverContent*>(lParam);
    if (!content || content->streamName.empty()) {
        m_window->ShowEncoded({}, {});
        return 0;
    }
    // The stream is read each time (a cover may have been replaced); only
    // the decode is saved, keyed by the bytes themselves.
    const QByteArray bytes = ReadLibraryStream(content->streamName, MAX_COVER_BYTES);
    // A replaced cover normally differs in size or hash and so gets a new key; the old entry stays
    // until the cache needs its room.
    const QString key = QString::fromStdString(content->streamName) + ":" + QString::number(bytes.size()) + ":" +
                        QString::number(qHash(bytes));
    bool found = false;
    if (!bytes.isEmpty())
        m_window->ShowCached(key, &found);
    if (!found)
        m_window->ShowEncoded(bytes, key);
    // Says that a stream was named, not that a picture is showing: the decode may still be
    // running.
    return 1;
}

int UICoverView::ShowDriveContent(int, qintptr lParam)
{
    const auto* path = reinterpret_cast<const QString*>(lParam);
    QByteArray bytes;
    if (path) {
        QFile file(*path);
        // The size is checked before reading, so an oversized file takes no memory. Like a null
        // path or an unreadable file, it leaves bytes empty, which clears the picture and returns
        // 0.
        if (file.open(QIODevice::ReadOnly) && static_cast<uint64_t>(file.size()) <= MAX_COVER_BYTES)
            bytes = file.readAll();
    }
    m_window->ShowEncoded(bytes, {});
    return bytes.isEmpty() ? 0 : 1;
}

void UICoverView::GetCaption(QString* out) const
{
    *out = PaneText(CAPTION_ID, "Cover") + QStringLiteral(":%1%").arg(m_window->zoom());
}

void UICoverView::Show(bool show)
{
    m_window->setVisible(show);
    m_window->setEnabled(show);
}

// A change of size reaches CoverWindow::resizeEvent, which places the bars anew.
void UICoverView::SetRect(const QRect& rect) { m_window->setGeometry(rect); }

} // namespace orbica::panes
