// The report window's preview: the HTML control, which tells the window
// (WM_USER+109, wParam its id) each time a page of ours finished loading.
#pragma once

#include "ui/controls/CHtmlCtrl.h"

namespace orbica::reportui {

class CReportPreviewCtrl : public shell::CHtmlCtrl {
    Q_OBJECT
public:
    static constexpr int CONTROL_ID = 750;
    explicit CReportPreviewCtrl(QWidget* parent = nullptr, int controlId = CONTROL_ID);
};

} // namespace orbica::reportui
