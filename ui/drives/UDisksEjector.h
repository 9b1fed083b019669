// Ejects a disc through udisks2 on the system bus: the file systems of the
// drive's block device are unmounted first, then the drive is asked to
// eject, as the desktop's own eject does. Without the service (no system
// bus, udisks not running) Eject fails at once and the drive manager sends
// START STOP UNIT itself.
#pragma once

#include "drives/DiscEjector.h"

namespace orbica::ui {

class UDisksEjector : public drives::DiscEjector {
public:
    // timeoutMs bounds each D-Bus call (udisks may wait for a busy file system).
    explicit UDisksEjector(int timeoutMs = 20000) : m_timeoutMs(timeoutMs) {}
    bool Eject(const std::string& device, Error* error) override;

private:
    int m_timeoutMs;
};

} // namespace orbica::ui
