/*
 * Replaces the dock widget's title bar with a painted caption whose look follows the keyboard
 * focus. The caption widget holds no state of its own about title or focus: it asks the bar when
 * it paints, and the bar calls for a repaint when either changes. Both take their geometry from
 * captionHeight and CaptionBand, so the painted band and the close button stay aligned.
 */
#include "ui/controls/CSizingControlBarCaption.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace orbica::shell {

class CaptionWidget : public QWidget {
public:
    explicit CaptionWidget(CSizingControlBarCaption* bar) : QWidget(bar), m_bar(bar)
    {
        setObjectName(QStringLiteral("Caption"));
        m_close = new QToolButton(this);
        m_close->setObjectName(QStringLiteral("CloseButton"));
        m_close->setAutoRaise(true);
        m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        // The click goes through the virtual OnCloseButton, so a derived bar can replace what
        // closing means.
        connect(m_close, &QToolButton::clicked, this, [this]() { m_bar->OnCloseButton(); });
    }
    QSize sizeHint() const override { return QSize(100, m_bar->captionHeight()); }
    QSize minimumSizeHint() const override { return QSize(20, m_bar->captionHeight()); }
    QToolButton* closeButton() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const QRect band = m_bar->CaptionBand();
        const int side = band.height();
        // The button is a square as high as the band. For a band 100 wide and 14 high it starts at
        // x = 99 - 14 = 85 and ends at 98, one pixel short of the edge.
        m_close->setGeometry(band.right() - side, band.top(), side, side);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect band = m_bar->CaptionBand();
        if (m_bar->isActive()) {
            painter.fillRect(band, palette().color(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
        } else {
            painter.setPen(palette().color(QPalette::Dark));
            // A one pixel pen draws the outline one pixel past the rectangle's width and height,
            // hence the shrinking by 1.
            painter.drawRect(band.adjusted(0, 0, -1, -1));
            painter.setPen(Qt::black);
        }
        painter.setFont(font());
        painter.setClipRect(band);
        // The right margin of band height plus 2 keeps the title clear of the close button.
        painter.drawText(band.adjusted(3, 2, -band.height() - 2, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         m_bar->windowTitle());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        QWidget::mousePressEvent(event);
        // Moving the focus makes the application emit focusChanged, which leads to UpdateActive
        // and the highlighted caption.
        if (QWidget* body = m_bar->widget())
            body->setFocus(Qt::MouseFocusReason);
        // The press may also start moving the bar.
        event->ignore();
    }

private:
    CSizingControlBarCaption* m_bar;
    QToolButton* m_close;
};

CSizingControlBarCaption::CSizingControlBarCaption(int controlId, QWidget* parent) : CSizingControlBar(controlId, parent)
{
    m_caption = new CaptionWidget(this);
    setTitleBarWidget(m_caption);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) { UpdateActive(); });
    connect(this, &QDockWidget::windowTitleChanged, m_caption, qOverload<>(&QWidget::update));
}

CSizingControlBarCaption::~CSizingControlBarCaption() = default;

int CSizingControlBarCaption::captionHeight() const
{
    const int fontHeight = QFontMetrics(font()).boundingRect(QStringLiteral("A")).height();
    // If the font reports no height, 12 is used. CaptionBand takes the 8 off again: a font height
    // of 12 gives a caption of 20 and a band from y = 3 with height 14.
    return (fontHeight > 0 ? fontHeight : 12) + 8;
}

QRect CSizingControlBarCaption::CaptionBand() const
{
    const int h = captionHeight() - 8;
    return QRect(0, 3, m_caption ? m_caption->width() : width(), h + 2);
}

void CSizingControlBarCaption::OnCloseButton() { close(); }

void CSizingControlBarCaption::UpdateActive()
{
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf is false for the widget itself, so the bar holding the focus is tested
    // separately.
    const bool active = focus && (focus == this || isAncestorOf(focus));
    // This runs on every focus move in the application, so the caption is repainted only when the
    // state changes.
    if (active != m_active) {
        m_active = active;
        m_caption->update();
    }
}

} // namespace orbica::shell
