#include "shell/CSplashWnd.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimerEvent>

namespace orbica::shell {

namespace {

constexpr int POLL_INTERVAL_MS = 100;
constexpr int FADE_DURATION_MS = 250;

} // namespace

CSplashWnd* CSplashWnd::Create(const QString& imagePath, int elapse, int flags)
{
    QImage image(imagePath);
    if (image.isNull())
        return nullptr;
    return new CSplashWnd(std::move(image), elapse, flags);
}

CSplashWnd::CSplashWnd(QImage image, int elapse, int flags)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      m_image(std::move(image)), m_elapse(elapse), m_flags(flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_image.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
    raise();
    if (m_elapse != -1)
        m_timerId = startTimer(m_elapse);
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), m_image);
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return QWidget::timerEvent(event);
    killTimer(m_timerId);
    m_timerId = 0;
    if ((m_flags & CLOSE_AT_FIRST_TICK) || m_closeRequested)
        FadeOutAndClose();
    else
        m_timerId = startTimer(POLL_INTERVAL_MS);
}

void CSplashWnd::keyPressEvent(QKeyEvent* event)
{
    if (m_flags & CLOSE_ON_INPUT)
        return FadeOutAndClose();
    QWidget::keyPressEvent(event);
}

void CSplashWnd::mousePressEvent(QMouseEvent* event)
{
    if (m_flags & CLOSE_ON_INPUT)
        return FadeOutAndClose();
    QWidget::mousePressEvent(event);
}

void CSplashWnd::CloseNow()
{
    m_closing = true;
    close();
}

void CSplashWnd::FadeOutAndClose()
{
    if (m_closing)
        return;
    m_closing = true;
    // Offscreen and minimal platforms have no window opacity: close at once.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        QGuiApplication::platformName() == QLatin1String("minimal")) {
        close();
        return;
    }
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(FADE_DURATION_MS);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, &QWidget::close);
    fade->start();
}

void CloseSplash(QPointer<CSplashWnd>& slot)
{
    if (slot)
        slot->CloseNow();
    slot.clear();
}

} // namespace orbica::shell
