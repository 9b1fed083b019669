// The drive kind of a folder, as a media-type code of enrolled folders,
// from the mount table (/proc/self/mountinfo) and the block devices of
// /sys: the folder's mount is the one with the longest mount point that
// contains the folder's real path.
//
//   code  kind                    how it is told
//   13    fixed disk              a block device that is not removable;
//                                 local file systems without a device
//   14    floppy drive            a block device named fd*
//   15    RAM disk                tmpfs, ramfs, devtmpfs; devices ram*, zram*
//   16    network drive           nfs, cifs, smb3, sshfs and their kin
//   17    CD-ROM drive            iso9660, udf; devices sr*
//   18    other removable drive   /sys/block/<disk>/removable is 1
//   0     unknown                 virtual file systems (proc, sysfs, ...)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbica::enrol {

inline constexpr uint8_t MEDIA_UNKNOWN = 0;
inline constexpr uint8_t MEDIA_FIXED_DISK = 13;
inline constexpr uint8_t MEDIA_FLOPPY = 14;
inline constexpr uint8_t MEDIA_RAM_DISK = 15;
inline constexpr uint8_t MEDIA_NETWORK = 16;
inline constexpr uint8_t MEDIA_CDROM = 17;
inline constexpr uint8_t MEDIA_REMOVABLE = 18;

struct MountEntry {
    unsigned major = 0;     // device numbers ("major:minor", field 3)
    unsigned minor = 0;
    std::string mountPoint; // field 5, octal escapes decoded
    std::string fsType;     // first field after "-"
    std::string source;     // second field after "-"
};

// The entries of a mountinfo text; malformed lines are passed over.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
// The entry whose mount point is the longest that holds path (an absolute,
// resolved path); null when none does. Later entries win over earlier
// ones on the same mount point (they are mounted on top).
const MountEntry* FindMountOf(const std::vector<MountEntry>& mounts, const std::string& path);
// The media-type code of a mount; sysRoot stands for "/sys".
uint8_t ClassifyMount(const MountEntry& mount, const std::string& sysRoot);
// The media-type code of the folder at path.
uint8_t GetFolderMediaType(const std::string& path, const std::string& mountInfoPath = "/proc/self/mountinfo",
                           const std::string& sysRoot = "/sys");

} // namespace orbica::enrol
