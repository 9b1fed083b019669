// Where the machine's optical drives, floppy drives and mounted discs are:
// /sys/class/block (an sr device whose SCSI type is 5, a CD/DVD unit; fd
// devices are floppies) and /proc/self/mountinfo.
#pragma once

#include <string>
#include <vector>

namespace orbica::drives {

struct FoundDrive {
    std::string device;    // /dev/sr0
    std::string sysVendor; // from sysfs, readable without rights to the device
    std::string sysModel;
    std::string sysRevision;
};

// In device-name order; empty on a machine without drives. sysRoot lets a
// test point at a fake tree.
std::vector<FoundDrive> FindOpticalDrives(const std::string& sysRoot = "/sys");
std::vector<std::string> FindFloppyDrives(const std::string& sysRoot = "/sys");

// The first mount point of the block device, empty when it is not mounted.
std::string FindMountPoint(const std::string& device, const std::string& mountInfo = "/proc/self/mountinfo");

} // namespace orbica::drives
