// The start-up picture: a borderless, topmost window with "SPLASH.JPG" in the
// middle of the screen. It stays at least `elapse` milliseconds, then looks
// every 100 ms whether the main window is up (RequestClose) and closes then,
// fading out when the platform can.
//
// Qt widgets live on the user-interface thread only, so the window does not
// run a thread of its own: start-up lets it paint between its steps.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace orbica::shell {

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    // flags: bit 0x1 closes on a key or mouse button, bit 0x4 at the first tick.
    static constexpr int CLOSE_ON_INPUT = 0x1;
    static constexpr int CLOSE_AT_FIRST_TICK = 0x4;

    // Shows the picture at imagePath; nullptr when it cannot be read (the
    // start goes on without a splash).
    static CSplashWnd* Create(const QString& imagePath, int elapse, int flags);

    // The main window is up: the splash closes at its next tick.
    void RequestClose() { m_closeRequested = true; }
    // Closes at once (a failed start-up).
    void CloseNow();

    bool closeRequested() const { return m_closeRequested; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CSplashWnd(QImage image, int elapse, int flags);
    void FadeOutAndClose();

    QImage m_image;                // the picture, drawn over the whole window
    int m_elapse;                  // ms until the first tick
    int m_flags;                   // CLOSE_ON_INPUT, CLOSE_AT_FIRST_TICK
    int m_timerId = 0;             // the running tick timer
    bool m_closeRequested = false; // raised once the main window is up
    bool m_closing = false;        // fading or closed
};

// Closes the splash that the slot points to, when there is one, and clears
// the slot. Harmless with an empty slot and when called again.
void CloseSplash(QPointer<CSplashWnd>& slot);

} // namespace orbica::shell
