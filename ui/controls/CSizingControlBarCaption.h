// A sizing bar with a caption band of its own: the bar's title drawn in the
// menu font, highlighted while the keyboard focus is inside the bar and
// framed otherwise, and a close button at its right end. A click on the
// caption moves the focus into the bar's first child.
#pragma once

#include "ui/controls/CSizingControlBar.h"

namespace orbica::shell {

class CSizingControlBarCaption : public CSizingControlBar {
    Q_OBJECT
public:
    CSizingControlBarCaption(int controlId, QWidget* parent = nullptr);
    ~CSizingControlBarCaption() override;

    // The focus is in the bar (the caption is drawn highlighted).
    bool isActive() const { return m_active; }
    // The caption's height: the font's height of "A" + 8.
    int captionHeight() const;
    // The caption band as drawn, in the caption widget's coordinates.
    QRect CaptionBand() const;
    QWidget* caption() const { return m_caption; }

protected:
    // The user pressed the close button; the default hides the bar.
    virtual void OnCloseButton();
    // The focus entered or left the bar.
    void UpdateActive();

private:
    friend class CaptionWidget;
    QWidget* m_caption = nullptr;
    bool m_active = false;
};

} // namespace orbica::shell
