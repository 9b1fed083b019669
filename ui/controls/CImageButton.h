// A push button drawn by the program: a picture (an icon, or the first
// image of a strip, the second image being the disabled look) beside its
// text, a hot look while the mouse is over it, and a one-pixel shift while
// pressed. Without text the picture is centred; with text it sits "gap"
// pixels from the left and the text is centred in the room to its right.
#pragma once

#include <QImage>
#include <QPushButton>

namespace orbica::shell {

class CImageButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int DEFAULT_GAP = 6;

    explicit CImageButton(QWidget* parent = nullptr);

    // The icon at cx x cy; false when it cannot be read (button unchanged).
    bool SetIcon(const QString& path, int cx, int cy);
    // A strip of cx x cy images; with masked, pixels of the mask colour are
    // transparent. False when it cannot be read.
    bool SetBitmap(const QString& path, int cx, int cy, QRgb mask, bool masked);
    bool SetMaskedBitmap(const QString& path, int cx, int cy, QRgb mask) { return SetBitmap(path, cx, cy, mask, true); }

    bool isHot() const { return m_hot; }
    int imageCount() const { return static_cast<int>(m_images.size()); }

    // Where picture and text go in a client area (press shift included).
    struct Layout {
        QPoint picture;
        QPoint text;
    };
    static Layout ComputeLayout(QSize client, QSize picture, QSize text, bool hasPicture, bool hasText, bool pressed,
                                int gap = DEFAULT_GAP, int margin = 0);
    // The image drawn in the current state: 1 when disabled and there are two or more.
    int CurrentImageIndex() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ClearHot();

    int m_gap = DEFAULT_GAP;     // left edge to picture, picture to text
    int m_margin = 0;            // extra room before the picture in the text layout
    QList<QImage> m_images;      // the picture(s); empty: none
    QSize m_pictureSize;
    bool m_hot = false;          // the mouse is over the button
};

} // namespace orbica::shell
