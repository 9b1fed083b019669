#include "shell/CRightViewFrame.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orbica::shell {

CRightViewFrame::CRightViewFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RightView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("RightViewTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    m_title->setFont(titleFont);
    m_title->setContentsMargins(8, 6, 8, 6);
    m_title->setAutoFillBackground(true);
    m_title->setBackgroundRole(QPalette::Midlight);

    m_location = new QLabel(this);
    m_location->setObjectName(QStringLiteral("RightViewLocation"));
    m_location->setContentsMargins(8, 2, 8, 4);
    m_location->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_pages = new QStackedWidget(this);
    auto* placeholder = new QLabel(this);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setObjectName(QStringLiteral("RightViewEmptyPage"));
    placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_pages->addWidget(placeholder);

    layout->addWidget(m_title);
    layout->addWidget(m_location);
    layout->addWidget(m_pages, 1);
}

void CRightViewFrame::SetTitle(const QString& text) { m_title->setText(text); }
void CRightViewFrame::SetLocationText(const QString& text) { m_location->setText(text); }
QString CRightViewFrame::title() const { return m_title->text(); }
QString CRightViewFrame::locationText() const { return m_location->text(); }

} // namespace orbica::shell
