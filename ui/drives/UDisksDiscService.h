// The disc service of udisks2 on the system bus. Eject unmounts the file
// systems of the drive's block device first, then asks the drive to eject,
// as the desktop's own eject does; Mount mounts the disc's file system where
// udisks mounts removable media. Without the service (no system bus, udisks
// not running) both fail at once: the drive manager then sends START STOP
// UNIT itself, and a disc that is not mounted cannot be walked.
#pragma once

#include "drives/DesktopDiscService.h"

namespace orbica::ui {

class UDisksDiscService : public drives::DesktopDiscService {
public:
    // timeoutMs bounds each D-Bus call (udisks may wait for a busy file system).
    explicit UDisksDiscService(int timeoutMs = 20000) : m_timeoutMs(timeoutMs) {}
    bool Eject(const std::string& device, Error* error) override;
    bool Mount(const std::string& device, std::string* mountPoint, Error* error) override;

private:
    int m_timeoutMs;
};

} // namespace orbica::ui
