// Private messages between the add dialogs, their workers and the progress
// window (numbers n of WM_USER + n, delivered as shell::PrivateMessageEvent).
#pragma once

namespace orbica::enrol::ui {

enum EnrolMessage : int {
    WM_STOP_SCAN = 167,     // sent by the progress window's Cancel to its owner
    WM_SCAN_DONE = 194,     // posted by a scan worker: wParam result code, lParam error code
    WM_SCAN_STARTING = 195, // posted by a scan worker when it begins counting
};

// Result codes of WM_SCAN_DONE.
enum ScanResultCode : int {
    SCAN_RESULT_DONE = 1,
    SCAN_RESULT_CANCELLED = 2,
    SCAN_RESULT_FAILED = 3,
};

} // namespace orbica::enrol::ui
