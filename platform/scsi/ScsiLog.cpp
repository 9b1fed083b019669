#include "platform/scsi/ScsiLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace orbica::scsi {

namespace {
std::atomic<ScsiLogSink> g_sink{nullptr};
}

void SetScsiLogSink(ScsiLogSink sink)
{
    g_sink.store(sink);
}

void LogScsi(std::string_view line)
{
    if (ScsiLogSink sink = g_sink.load()) {
        sink(line);
        return;
    }
    static const bool toStderr = std::getenv("ORBICA_DRIVE_LOG") != nullptr;
    if (toStderr)
        std::fprintf(stderr, "drive: %.*s\n", static_cast<int>(line.size()), line.data());
}

} // namespace orbica::scsi
