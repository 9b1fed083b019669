#include "drives/DiscLabel.h"

#include "catalogue/FileHelpers.h"
#include "drives/DriveFinder.h"

namespace orbica::drives {

bool QueryDiscLabel(const CDDriveInfo& drive, std::string* label)
{
    std::string found;
    const std::string mountPoint = FindMountPoint(drive.device);
    if (!mountPoint.empty() && QueryDriveVolumeLabel(mountPoint, &found)) {
        *label = found;
        return true;
    }
    // An unmounted disc: a labelled file system shows in /dev/disk/by-label.
    if (QueryDriveVolumeLabel(drive.device, &found) && !found.empty()) {
        *label = found;
        return true;
    }
    return false;
}

} // namespace orbica::drives
