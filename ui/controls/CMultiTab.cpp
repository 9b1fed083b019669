/*
 * Keeps the page list, the current index and the strip geometry in step. InsertPage and TakePage
 * change only the list, so the removing methods follow them with LayoutPages and ShowCurrentPage.
 * LayoutTabs turns caption widths into x positions; painting and hit-testing both run it first, so
 * a click meets the tabs as they are drawn. The strip height comes from the font and the margins,
 * and PageRect subtracts it once there is more than one page.
 */
#include "ui/controls/CMultiTab.h"

#include "ui/ProgramGlobals.h"
#include "ui/controls/ControlMessages.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace orbica::shell {

namespace {

std::function<QString(unsigned)>& CaptionSource()
{
    static std::function<QString(unsigned)> source;
    return source;
}

} // namespace

void CMultiTab::SetCaptionTextSource(std::function<QString(unsigned)> source) { CaptionSource() = std::move(source); }

QString CMultiTab::CaptionText(unsigned id)
{
    // Falls back to the number both when no source is set and when the source has no text for the
    // id, so a tab is never blank for lack of a translation.
    if (CaptionSource()) {
        QString text = CaptionSource()(id);
        if (!text.isEmpty())
            return text;
    }
    return QString::number(id);
}

CMultiTab::CMultiTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CMultiTab"));
    m_font = font();
    ComputeStripHeight();
}

CMultiTab::~CMultiTab()
{
    // The pages go first, while this widget still exists; the QWidget destructor would otherwise
    // delete their child widgets before them.
    qDeleteAll(m_pages);
    m_pages.clear();
}

void CMultiTab::ComputeStripHeight()
{
    const int fontHeight = QFontMetrics(m_font).height();
    // With the default margins a font 15 pixels high gives 15 + 3 + 2 + 0 + 4 + 2 = 26.
    m_stripHeight = fontHeight + m_topBand + m_verticalMargin + m_bottomBand + m_extraSpacing + 2;
}

int CMultiTab::ActivatePageOfType(int) { return -1; }

void CMultiTab::ShowSelection(int, qintptr) {}

bool CMultiTab::PreTranslatePages(QWidget* focus, int key)
{
    bool handled = false;
    // Does not stop at the first page that handles the key; later pages see it as well.
    for (panes::UIBaseView* page : m_pages)
        if (page && page->PreTranslateMessage(focus, key))
            handled = true;
    return handled;
}

void CMultiTab::ShowCurrentPage()
{
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i])
            m_pages[i]->Show(i == m_current);
    update();
}

void CMultiTab::DeleteAllPages()
{
    qDeleteAll(m_pages);
    m_pages.clear();
    m_current = -1;
    update();
}

void CMultiTab::LoadTabIcons(const QString& path)
{
    m_tabIcons = path.isEmpty() ? QImage() : QImage(path);
}

QString CMultiTab::ProgramTabIconsPath()
{
    return QString::fromStdString(theResourceFolder) + QStringLiteral("/uiassets/TABICONS.PNG");
}

void CMultiTab::SetTabPadding(int n)
{
    if (n <= 0)
        return;
    m_extraSpacing = n;
    // The order matters: LayoutPages reads the strip height that ComputeStripHeight has just
    // renewed.
    ComputeStripHeight();
    LayoutPages();
}

panes::UIBaseView* CMultiTab::FindPageByType(int type) const
{
    // An unknown type gives index -1, which page() turns into null.
    return page(IndexOfType(type));
}

int CMultiTab::IndexOfType(int type) const
{
    // Only the low byte identifies a type, so 0x0101 and 0x01 match. The first match in tab order
    // wins.
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] && (m_pages[i]->GetPaneType() & 0xFF) == (type & 0xFF))
            return i;
    return -1;
}

bool CMultiTab::GetCurrentPageTitle(QString* out) const
{
    panes::UIBaseView* current = page(m_current);
    if (!current)
        return false;
    current->GetTitleText(out);
    return true;
}

QString CMultiTab::GetPageCaption(int type) const
{
    QString caption;
    if (panes::UIBaseView* found = FindPageByType(type))
        found->GetCaption(&caption);
    return caption;
}

qintptr CMultiTab::BroadcastMessage(const PrivateMessageEvent& message)
{
    qintptr result = 0;
    // Loops over a copy, so a handler that changes m_pages does not upset the iteration.
    for (panes::UIBaseView* page : QList<panes::UIBaseView*>(m_pages))
        if (page)
            result |= page->OnMessage(message);
    return result;
}

bool CMultiTab::RemoveCurrentPage()
{
    if (m_pages.isEmpty()) {
        m_current = -1;
        return false;
    }
    // Without a valid current index the last page is the one removed.
    int index = (m_current < 0 || m_current >= m_pages.size()) ? int(m_pages.size()) - 1 : m_current;
    delete TakePage(index);
    // The last remaining page becomes current, whichever was removed: of three pages with 0
    // current, the old page 2 is shown next, now at index 1. An emptied list gives -1.
    m_current = int(m_pages.size()) - 1;
    LayoutPages();
    ShowCurrentPage();
    return true;
}

bool CMultiTab::RemovePageOfType(int type)
{
    int index = IndexOfType(type);
    if (index < 0)
        return false;
    // Indexes above the removed page shift down by one. Removing page 1 while 2 is current makes
    // the index 1, which is still the same page.
    if (m_current >= index)
        --m_current;
    // TakePage unlinks the page before the delete, so m_pages never holds a pointer to a deleted
    // page.
    delete TakePage(index);
    LayoutPages();
    ShowCurrentPage();
    return true;
}

panes::UIBaseView* CMultiTab::TakePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return nullptr;
    return m_pages.takeAt(index);
}

void CMultiTab::InsertPage(int index, panes::UIBaseView* page)
{
    // An index out of range is clamped to the nearest end. m_current is not adjusted and nothing
    // is laid out; that is left to the caller.
    index = std::clamp(index, 0, GetPageCount());
    m_pages.insert(index, page);
}

QRect CMultiTab::PageRect() const
{
    int height = this->height();
    if (m_pages.size() > 1)
        height -= m_stripHeight;
    // A widget lower than its strip would give a negative height; the pages get 0 instead.
    return QRect(0, 0, width(), std::max(0, height));
}

void CMultiTab::LayoutPages()
{
    const QRect rect = PageRect();
    for (panes::UIBaseView* page : m_pages)
        if (page)
            page->SetRect(rect);
}

void CMultiTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutPages();
}

int CMultiTab::TabWidth(panes::UIBaseView* page) const
{
    QFontMetrics metrics(m_font);
    // A caption 40 pixels wide gives 40 + 2 + 2 = 44, or 63 with an icon.
    int width = metrics.horizontalAdvance(CaptionText(page->GetCaptionId())) + m_extraTabWidth + m_captionMargin;
    if (page->GetTabImage() != -1)
        width += ICON_ADVANCE;
    return width;
}

void CMultiTab::LayoutTabs()
{
    m_tabPositions.clear();
    int x = m_firstTabOffset;
    for (panes::UIBaseView* page : m_pages) {
        m_tabPositions.append(x);
        // A null page takes no width but still gets an entry, so m_tabPositions has the same
        // indexes as m_pages. Widths of 44 and 63 give positions 6 and 50 and an end of 113.
        x += page ? TabWidth(page) : 0;
    }
    m_endOfTabs = x;
}

void CMultiTab::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor strip = QColor::fromRgb(STRIP_COLOUR);
    const QColor face = palette().color(QPalette::Button);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    painter.fillRect(rect(), strip);
    // Runs before the early return below, so the positions stay current even when no strip is
    // drawn.
    LayoutTabs();
    if (m_pages.size() <= 1)
        return;

    painter.setFont(m_font);
    const int stripTop = height() - m_stripHeight;
    painter.fillRect(QRect(0, stripTop, width(), m_topBand), face);
    painter.setPen(dark);
    painter.drawLine(0, stripTop, width() - 1, stripTop);
    if (m_bottomBand > 0)
        painter.fillRect(QRect(0, height() - m_bottomBand, width(), m_bottomBand), face);
    const int top = stripTop + m_topBand;
    const int bottom = height() - m_bottomBand - 1;

    for (int i = 0; i < m_pages.size(); ++i) {
        panes::UIBaseView* page = m_pages[i];
        if (!page)
            continue;
        const int left = m_tabPositions[i];
        const int right = (i + 1 < m_tabPositions.size()) ? m_tabPositions[i + 1] : m_endOfTabs;
        QRect tab(left, top, right - left, bottom - top);
        if (i == m_current) {
            painter.fillRect(tab, face);
        } else if (i + 1 != m_current) {
            if (i == 0) {
                painter.setPen(dark);
                painter.drawLine(left, top + 2, left, bottom - 1);
                painter.setPen(light);
                painter.drawLine(left - 1, top + 2, left - 1, bottom - 1);
            }
            painter.setPen(dark);
            painter.drawLine(right, top + 2, right, bottom - 1);
            painter.setPen(light);
            painter.drawLine(right - 1, top + 2, right - 1, bottom - 1);
        }
        QRect caption = tab;
        const int image = page->GetTabImage();
        if (image != -1) {
            if (!m_tabIcons.isNull())
                painter.drawImage(QPoint(left + 3, top + m_verticalMargin),
                                  m_tabIcons, QRect(ICON_SIZE * image, 0, ICON_SIZE, ICON_SIZE));
            // The caption moves right even when no icon strip is loaded, since TabWidth has
            // reserved the space by the image index alone.
            caption.setLeft(caption.left() + ICON_ADVANCE);
        }
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(caption.adjusted(m_captionMargin, m_verticalMargin, -m_captionMargin, -m_verticalMargin),
                         Qt::AlignCenter | Qt::TextSingleLine, CaptionText(page->GetCaptionId()));
    }

    // Drawn after all tabs so that the frame lies over their separators. The top line is left open
    // between left and right, which joins the current tab to the page above it.
    if (m_current >= 0 && m_current < m_pages.size()) {
        const int left = m_tabPositions[m_current];
        const int right = (m_current + 1 < m_tabPositions.size()) ? m_tabPositions[m_current + 1] : m_endOfTabs;
        painter.setPen(dark);
        painter.drawLine(0, top, left, top);
        painter.drawLine(right, top, width() - 1, top);
        painter.drawLine(left, bottom, right, bottom);
        painter.drawLine(right, top, right, bottom);
        painter.setPen(light);
        painter.drawLine(left, top, left, bottom);
        painter.drawLine(left, bottom + 1, right, bottom + 1);
        painter.drawLine(width() - 2, top, width() - 2, bottom);
        if (m_current != m_pages.size() - 1) {
            painter.setPen(dark);
            painter.drawLine(m_endOfTabs + 1, top, m_endOfTabs + 1, bottom);
            painter.setPen(light);
            painter.drawLine(m_endOfTabs, top, m_endOfTabs, bottom);
        }
    }
}

void CMultiTab::mousePressEvent(QMouseEvent* event)
{
    if (!m_pages.isEmpty()) {
        // Pages may have come or gone since the last paint, so the positions are computed again
        // before they are compared with the click.
        LayoutTabs();
        const QPoint point = event->position().toPoint();
        const int rowTop = height() - m_stripHeight + m_topBand + 1;
        const int rowBottom = height() - m_bottomBand + 1;
        if (point.y() >= rowTop && point.y() < rowBottom) {
            for (int i = 0; i < m_tabPositions.size(); ++i) {
                const int right = (i + 1 < m_tabPositions.size()) ? m_tabPositions[i + 1] : m_endOfTabs;
                // The left edge belongs to the tab and the right edge to the next one: with
                // positions 6 and 50, a click at x 50 selects the second tab.
                if (point.x() >= m_tabPositions[i] && point.x() < right) {
                    m_current = i;
                    m_currentType = m_pages[i] ? m_pages[i]->GetPaneType() : -1;
                    ShowCurrentPage();
                    break;
                }
            }
        }
    }
    // Parent and signal receivers are told after the switch, so they already see the new current
    // index and page type.
    SendControlMessage(parentWidget(), WM_TAB_CLICKED);
    emit tabClicked();
    QWidget::mousePressEvent(event);
}

} // namespace orbica::shell
