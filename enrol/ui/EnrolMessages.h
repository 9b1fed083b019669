// Private messages between the add dialogs, their workers and the progress
// window (numbers in ui/MessageNumbers.def, delivered as
// shell::PrivateMessageEvent).
#pragma once

#include "ui/MessageNumbers.h"

namespace orbica::enrol::ui {

using shell::WM_SCAN_DONE;
using shell::WM_SCAN_STARTING;
using shell::WM_STOP_SCAN;

// Result codes of WM_SCAN_DONE.
enum ScanResultCode : int {
    SCAN_RESULT_DONE = 1,
    SCAN_RESULT_CANCELLED = 2,
    SCAN_RESULT_FAILED = 3,
};

} // namespace orbica::enrol::ui
