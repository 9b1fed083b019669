// Keeps every button of a toolbar in sight: the texts stand under the icons
// while the toolbar is wide enough for them, and only the icons are shown
// (the texts stay as tooltips) when it is not, so that no button hides
// behind the overflow arrow in a language with longer texts or in a narrow
// window. Watches the toolbar's width and its actions' texts.
#pragma once

#include <QObject>
#include <QTimer>

class QToolBar;

namespace orbica::shell {

class CToolBarFit : public QObject {
    Q_OBJECT
public:
    // Becomes a child of the toolbar and fits it from now on.
    explicit CToolBarFit(QToolBar* toolBar);

    // The width the toolbar needs with its texts under the icons.
    int WidthWithTexts() const;
    // Chooses the style for the toolbar's present width.
    void Fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolBar* m_toolBar;
    QTimer m_later;             // texts changed: fit once they all have
    bool m_fitting = false;
};

} // namespace orbica::shell
