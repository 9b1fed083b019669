// A tab container: a widget that owns a list of panes (UIBaseView objects,
// which own child widgets of their own under this widget) and draws below
// them a strip with one tab per pane. It lays the panes out, shows the
// current one, hit-tests the strip and relays messages to the panes.
// Subclasses decide which panes exist (ActivatePageOfType).
//
// Invariants:
//  1. Every pane in m_pages is owned by the container (or, for subclasses
//     that keep typed pointers, by the subclass) and deleted exactly once.
//  2. m_current is -1 or, after any public operation, below m_pages.size()
//     unless a subclass set it beyond on purpose (then "no current page").
//  3. With one page or none no strip is drawn and the page gets the whole
//     client area; with more, the pages get the area above the strip.
#pragma once

#include "ui/UIBaseView.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>

namespace orbica::shell {

class CMultiTab : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb STRIP_COLOUR = 0xEFEFEF;
    static constexpr int ICON_SIZE = 16;
    static constexpr int ICON_ADVANCE = 19;  // an icon widens its tab by this

    explicit CMultiTab(QWidget* parent = nullptr);
    ~CMultiTab() override;

    // Where caption numbers become texts (the language's string table); by
    // default the number itself is shown.
    static void SetCaptionTextSource(std::function<QString(unsigned)> source);
    static QString CaptionText(unsigned id);

    // The page of that type, made and inserted on first use; -1 when there
    // is none and none can be made. The base makes none.
    virtual int ActivatePageOfType(int type);
    // Shows what the owner asks for (subclasses).
    virtual void ShowSelection(int value, qintptr lParam);
    // OR of every page's PreTranslateMessage.
    virtual bool PreTranslatePages(QWidget* focus, int key);
    // Shows the current page, hides the others and repaints the strip.
    virtual void ShowCurrentPage();
    // Deletes every page and empties the list.
    virtual void DeleteAllPages();

    // Reads a strip of 16 x 16 icons; an empty path (or an unreadable file)
    // leaves the container without icons.
    void LoadTabIcons(const QString& path);
    // The program's own strip, "TABICONS.PNG" of the interface assets.
    static QString ProgramTabIconsPath();
    bool hasTabIcons() const { return !m_tabIcons.isNull(); }
    // n > 0: the extra spacing becomes n and the strip height follows.
    void SetTabPadding(int n);

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    bool HasPageOfType(int type) const { return FindPageByType(type) != nullptr; }
    panes::UIBaseView* FindPageByType(int type) const;
    int IndexOfType(int type) const;
    panes::UIBaseView* page(int index) const { return index >= 0 && index < m_pages.size() ? m_pages[index] : nullptr; }
    bool GetCurrentPageTitle(QString* out) const;
    QString GetPageCaption(int type) const;
    // Hands message to every page; the results ORed.
    qintptr BroadcastMessage(const PrivateMessageEvent& message);
    bool RemoveCurrentPage();
    bool RemovePageOfType(int type);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index) { m_current = index; }
    int currentPageType() const { return m_currentType; }
    int stripHeight() const { return m_stripHeight; }
    // The left x of each tab and the x after the last, as of the last layout.
    QList<int> tabPositions() const { return m_tabPositions; }
    int endOfTabs() const { return m_endOfTabs; }
    // Computes the tab positions as the strip would draw them.
    void LayoutTabs();

signals:
    // The current tab changed by a click (WM_USER+147 to the parent).
    void tabClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    // The rectangle every page gets for the current page count.
    QRect PageRect() const;
    // Gives every page PageRect().
    void LayoutPages();
    // Takes index out of the list without deleting it.
    panes::UIBaseView* TakePage(int index);
    void InsertPage(int index, panes::UIBaseView* page);
    void AppendPage(panes::UIBaseView* page) { InsertPage(GetPageCount(), page); }
    int TabWidth(panes::UIBaseView* page) const;
    void ComputeStripHeight();

    QList<panes::UIBaseView*> m_pages;  // tab order
    QList<int> m_tabPositions;          // left x of each tab, rebuilt at each layout
    int m_endOfTabs = 0;                // x after the last tab
    int m_current = -1;                 // current index
    int m_currentType = -1;             // type of the page last made current by a click
    QFont m_font;                       // the strip font
    int m_stripHeight = 0;
    int m_firstTabOffset = 6;
    int m_captionMargin = 2;
    int m_extraTabWidth = 2;
    int m_verticalMargin = 2;
    int m_extraSpacing = 4;
    int m_topBand = 3;
    int m_bottomBand = 0;
    QImage m_tabIcons;                  // strip of 16 x 16 icons
};

} // namespace orbica::shell
