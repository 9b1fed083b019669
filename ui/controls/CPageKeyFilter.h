// Offers every key press inside a window to a pane container's pages
// before the widget with the focus gets it (the bottom bar's property page
// takes Esc and its editing keys inside its fields that way, wherever the
// keyboard focus is). Shortcuts of the window come first: Qt delivers a
// key press only when no shortcut took it. A page that handles the key
// ends it there.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace orbica::shell {

class CMultiTab;

class CPageKeyFilter : public QObject {
public:
    // Watches the key presses of window's widgets for pages; installed on
    // the application, removed with window.
    CPageKeyFilter(QWidget* window, CMultiTab* pages);
    ~CPageKeyFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<CMultiTab> m_pages;
};

} // namespace orbica::shell
