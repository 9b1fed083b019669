// The volume label of the disc in a real drive: from its mount point when it
// is mounted, else from the labels udev publishes for the device.
#pragma once

#include "drives/CDDriveInfo.h"

#include <string>

namespace orbica::drives {

// True when a file system of the disc was found (label may still be empty).
bool QueryDiscLabel(const CDDriveInfo& drive, std::string* label);

} // namespace orbica::drives
