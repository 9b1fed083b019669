// Where the transports report failures. They never show messages: the
// caller decides what the user sees, and the log keeps the detail. Without a
// sink, lines go to standard error when ORBICA_DRIVE_LOG is set.
#pragma once

#include <string_view>

namespace orbica::scsi {

using ScsiLogSink = void (*)(std::string_view line);

void SetScsiLogSink(ScsiLogSink sink);
void LogScsi(std::string_view line);

} // namespace orbica::scsi
