// A tab bar that shows one group of widgets per tab: the widgets of the
// current tab are shown, those of every other tab hidden. The widgets are
// not owned. Disabling the bar disables the widgets of every tab.
#pragma once

#include <QMap>
#include <QPointer>
#include <QTabBar>

namespace orbica::shell {

class CWindowListTabCtrl : public QTabBar {
    Q_OBJECT
public:
    explicit CWindowListTabCtrl(QWidget* parent = nullptr);
    ~CWindowListTabCtrl() override;

    // Appends the widget to the tab's group and hides it; false, changing
    // nothing, when the tab does not exist. A null widget is appended as is.
    virtual bool AddWindow(QWidget* window, int tab);
    // Makes the tab current and returns the previous current tab; the old
    // tab's widgets are hidden before the new tab's are shown. Nothing is
    // shown or hidden when the tab was already current.
    virtual int SelectTab(int tab);
    // Shows (or hides) each widget of the tab; false when the tab has no group.
    bool ShowTabWindows(int tab, bool show);
    bool EnableTabWindows(int tab, bool enable);
    void FreeWindowLists();
    // Takes a widget out of every group (it is not hidden or shown).
    void RemoveWindow(QWidget* window);
    QList<QWidget*> windowsOf(int tab) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void OnCurrentChanged(int tab);

    QMap<int, QList<QPointer<QWidget>>> m_windows;  // tab index -> its widgets
    int m_shownTab = -1;                             // the tab whose widgets are shown
    bool m_selecting = false;                        // SelectTab is changing the tab
};

} // namespace orbica::shell
