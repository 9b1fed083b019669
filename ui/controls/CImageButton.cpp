/*
 * Paints a push button with a picture, a text or both over the style's bevel. SetIcon and
 * SetBitmap fill the image list and the picture size together; paintEvent gets the positions from
 * ComputeLayout and the image from CurrentImageIndex. The hot state is set when the pointer enters
 * and cleared when it leaves, or when the button loses the focus, is disabled or its window is
 * deactivated.
 */
#include "ui/controls/CImageButton.h"

#include "ui/controls/CMemoryDC.h"

#include <QApplication>
#include <QIcon>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace orbica::shell {

namespace {

// Centring as the button does it: half the free room, one more when the
// client size is odd.
int Centre(int client, int size) { return ((client - size) >> 1) + (client & 1); }

} // namespace

CImageButton::CImageButton(QWidget* parent) : QPushButton(parent) { setAttribute(Qt::WA_Hover); }

// The old picture stays when the new one can't be loaded. An icon may give a smaller pixmap than
// asked for, so it is stretched to exactly cx by cy, the size the layout counts on. The single
// image also serves the disabled state.
bool CImageButton::SetIcon(const QString& path, int cx, int cy)
{
    const QIcon icon(path);
    const QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(QSize(cx, cy));
    if (pixmap.isNull())
        return false;
    m_images = {pixmap.toImage().scaled(cx, cy)};
    m_pictureSize = QSize(cx, cy);
    update();
    return true;
}

bool CImageButton::SetBitmap(const QString& path, int cx, int cy, QRgb mask, bool masked)
{
    QImage strip(path);
    if (strip.isNull() || cx <= 0 || cy <= 0)
        return false;
    // The loop below reads each scan line as QRgb values, which needs this 32-bit format. The mask
    // is compared without alpha, and a match becomes fully transparent.
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    if (masked)
        for (int y = 0; y < strip.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
            for (int x = 0; x < strip.width(); ++x)
                if ((line[x] & 0xFFFFFF) == (mask & 0xFFFFFF))
                    line[x] = 0;
        }
    m_images.clear();
    // Only whole pictures are cut: a strip 40 wide with cx 16 gives pieces at 0 and 16, and the
    // last 8 columns are dropped. A strip narrower than cx gives one piece, padded with
    // transparent pixels.
    for (int x = 0; x + cx <= strip.width(); x += cx)
        m_images.append(strip.copy(x, 0, cx, cy));
    if (m_images.isEmpty())
        m_images.append(strip.copy(0, 0, cx, cy));
    m_pictureSize = QSize(cx, cy);
    update();
    return true;
}

// With client 100x24, picture 16x16, text 40x14, gap 4 and margin 3, the picture goes to (4, 4).
// The free room is 100-3-16-4-40 = 37, so the text starts at 3+16+4+18 = 41, with y = 5-1 = 4.
// Pressing moves both by one pixel right and down. Without free room the text follows the picture
// and may run past the right edge.
CImageButton::Layout CImageButton::ComputeLayout(QSize client, QSize picture, QSize text, bool hasPicture, bool hasText,
                                                 bool pressed, int gap, int margin)
{
    Layout layout;
    const int shift = pressed ? 1 : 0;
    if (hasPicture) {
        const int x = hasText ? gap : Centre(client.width(), picture.width());
        layout.picture = QPoint(x + shift, Centre(client.height(), picture.height()) + shift);
    }
    if (hasText) {
        int x;
        if (hasPicture) {
            const int free = std::max(0, client.width() - margin - picture.width() - gap - text.width());
            x = margin + picture.width() + gap + free / 2;
        } else {
            x = Centre(client.width(), text.width());
        }
        layout.text = QPoint(x + shift, Centre(client.height(), text.height()) - 1 + shift);
    }
    return layout;
}

// The second image of a strip is the disabled one. The result is a valid index only if the list
// isn't empty, which paintEvent checks first.
int CImageButton::CurrentImageIndex() const { return !isEnabled() && m_images.size() > 1 ? 1 : 0; }

void CImageButton::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    // Declared after target and therefore destroyed before it; keep this order, since memory is
    // built on target.
    CMemoryDC memory(target, rect());
    QPainter& painter = memory.painter();
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style supplies only the bevel; picture and text are drawn below at the computed
    // positions.
    option.text.clear();
    option.icon = QIcon();
    if (m_hot)
        option.state |= QStyle::State_MouseOver;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    const bool pressed = isDown();
    const QFontMetrics metrics(font());
    const QString label = text();
    // The "&" marks the mnemonic and isn't drawn, so "&Open" is measured as "Open".
    const QSize textSize(metrics.horizontalAdvance(QString(label).remove(QLatin1Char('&'))), metrics.height());
    const Layout layout = ComputeLayout(size(), m_pictureSize, textSize, !m_images.isEmpty(), !label.isEmpty(), pressed,
                                        m_gap, m_margin);
    if (!m_images.isEmpty())
        painter.drawImage(layout.picture, m_images[CurrentImageIndex()]);
    if (!label.isEmpty()) {
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(QRect(layout.text, textSize), Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop, label);
    }
    if (hasFocus() && !pressed) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CImageButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    // Not while another window is active, nor while a drag from elsewhere holds the button.
    if ((QApplication::mouseButtons() & Qt::LeftButton) && !m_hot)
        return;
    // This is null only when no window of the application is active; another active window of the
    // same program doesn't prevent the hot state.
    if (!QApplication::activeWindow())
        return;
    if (!m_hot) {
        m_hot = true;
        update();
    }
}

void CImageButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    ClearHot();
}

// The pointer may still be over the button here; the hot state returns with the next enterEvent.
void CImageButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    ClearHot();
}

void CImageButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // The focus goes on to the next control of the dialog.
        if (hasFocus() && parentWidget())
            focusNextChild();
        ClearHot();
    }
    // ActivationChange arrives both when the window becomes active and when it stops being so;
    // only the second clears the state.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        ClearHot();
}

// Several events can report the same departure, so the button is repainted only when the state
// really changes.
void CImageButton::ClearHot()
{
    if (m_hot) {
        m_hot = false;
        update();
    }
}

} // namespace orbica::shell
