#include "ui/controls/CPageKeyFilter.h"

#include "ui/controls/CMultiTab.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace orbica::shell {

CPageKeyFilter::CPageKeyFilter(QWidget* window, CMultiTab* pages) : QObject(window), m_window(window), m_pages(pages)
{
    qApp->installEventFilter(this);
}

CPageKeyFilter::~CPageKeyFilter() { qApp->removeEventFilter(this); }

bool CPageKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_window || !m_pages)
        return false;
    // Once per key press: when it reaches the focus widget, not again as it
    // travels up to the parents.
    QWidget* focus = QApplication::focusWidget();
    if (watched != focus || !focus)
        return false;
    // The window, or the pages' own (a floating bar).
    if (focus->window() != m_window && focus->window() != m_pages->window())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return m_pages->PreTranslatePages(focus, key->keyCombination().toCombined());
}

} // namespace orbica::shell
