/*
 * Reports each finished page load to the top-level window as WM_PAGE_LOADED; failed loads count
 * too, but a view with an empty URL stays silent.
 */
#include "reports/reportui/CReportPreviewCtrl.h"

#include "ui/controls/ControlMessages.h"

namespace orbica::reportui {

CReportPreviewCtrl::CReportPreviewCtrl(QWidget* parent, int controlId) : CHtmlCtrl(parent, controlId)
{
    setObjectName(QStringLiteral("ReportPreview"));
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
        if (!url().isEmpty())
            shell::SendControlMessage(window(), shell::WM_PAGE_LOADED, static_cast<quintptr>(this->controlId()));
    });
}

} // namespace orbica::reportui
