#include "enrol/FolderMediaType.h"

#include "platform/core/RegularFile.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace orbica::enrol {

namespace {

constexpr uint64_t MAX_MOUNTINFO_BYTES = 16u << 20;
constexpr uint64_t MAX_SYS_FILE_BYTES = 4096;

// Files of /proc and /sys report a size of 0: read until the end (or the
// cap) instead of trusting the size.
bool ReadSmallFile(const std::string& path, std::string* out, uint64_t maxBytes)
{
    RegularFile file;
    if (file.open(path))
        return false;
    out->clear();
    char block[8192];
    while (out->size() < maxBytes) {
        int64_t count = file.readAt(out->size(), block, sizeof block);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        out->append(block, static_cast<size_t>(count));
    }
    return true;
}

// mountinfo writes blanks, tabs, line feeds and "\" as "\ooo".
std::string DecodeOctalEscapes(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && text.size() - i > 3) {
            auto digit = [](char c) { return c >= '0' && c <= '7'; };
            if (digit(text[i + 1]) && digit(text[i + 2]) && digit(text[i + 3])) {
                out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos)
            end = line.size();
        if (end > start)
            fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> list)
{
    for (std::string_view item : list)
        if (item == value)
            return true;
    return false;
}

bool IsUnder(const std::string& path, const std::string& mountPoint)
{
    if (mountPoint == "/")
        return path.starts_with('/');
    return path == mountPoint || (path.starts_with(mountPoint) && path[mountPoint.size()] == '/');
}

uint8_t ClassifyDisk(const std::string& diskName, const std::string& diskFolder)
{
    if (diskName.starts_with("sr"))
        return MEDIA_CDROM;
    if (diskName.starts_with("fd"))
        return MEDIA_FLOPPY;
    if (diskName.starts_with("ram") || diskName.starts_with("zram"))
        return MEDIA_RAM_DISK;
    std::string removable;
    if (ReadSmallFile(diskFolder + "/removable", &removable, MAX_SYS_FILE_BYTES) && removable.starts_with('1'))
        return MEDIA_REMOVABLE;
    return MEDIA_FIXED_DISK;
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<MountEntry> mounts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::vector<std::string_view> fields = SplitFields(text.substr(start, end - start));
        start = end + 1;
        size_t separator = 0;
        for (size_t i = 6; i < fields.size(); ++i) {
            if (fields[i] == "-") {
                separator = i;
                break;
            }
        }
        if (separator == 0 || fields.size() < separator + 3)
            continue;
        MountEntry entry;
        std::string numbers(fields[2]);
        char* rest = nullptr;
        unsigned long major = std::strtoul(numbers.c_str(), &rest, 10);
        if (!rest || *rest != ':')
            continue;
        unsigned long minor = std::strtoul(rest + 1, nullptr, 10);
        entry.major = static_cast<unsigned>(major > UINT_MAX ? 0 : major);
        entry.minor = static_cast<unsigned>(minor > UINT_MAX ? 0 : minor);
        entry.mountPoint = DecodeOctalEscapes(fields[4]);
        entry.fsType = std::string(fields[separator + 1]);
        entry.source = DecodeOctalEscapes(fields[separator + 2]);
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

const MountEntry* FindMountOf(const std::vector<MountEntry>& mounts, const std::string& path)
{
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : mounts)
        if (IsUnder(path, mount.mountPoint) && (!best || mount.mountPoint.size() >= best->mountPoint.size()))
            best = &mount;
    return best;
}

uint8_t ClassifyMount(const MountEntry& mount, const std::string& sysRoot)
{
    std::string_view type = mount.fsType;
    if (IsOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs", "davfs",
                       "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.gvfsd-fuse", "coda", "ocfs2", "lustre"}))
        return MEDIA_NETWORK;
    if (IsOneOf(type, {"tmpfs", "ramfs", "devtmpfs"}))
        return MEDIA_RAM_DISK;
    if (IsOneOf(type, {"iso9660", "udf"}))
        return MEDIA_CDROM;
    if (mount.major != 0) {
        std::string device = sysRoot + "/dev/block/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor);
        std::error_code error;
        std::filesystem::path folder = std::filesystem::canonical(device, error);
        if (!error) {
            // A partition's folder lies inside its disk's folder.
            if (std::filesystem::exists(folder / "partition", error))
                folder = folder.parent_path();
            return ClassifyDisk(folder.filename().string(), folder.string());
        }
        return MEDIA_FIXED_DISK;
    }
    if (IsOneOf(type, {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs", "tracefs", "securityfs",
                       "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs", "binfmt_misc", "nsfs"}))
        return MEDIA_UNKNOWN;
    // Local file systems on devices the kernel numbers anonymously (btrfs,
    // overlay, zfs, FUSE file systems of local disks).
    return MEDIA_FIXED_DISK;
}

uint8_t GetFolderMediaType(const std::string& path, const std::string& mountInfoPath, const std::string& sysRoot)
{
    std::string text;
    if (!ReadSmallFile(mountInfoPath, &text, MAX_MOUNTINFO_BYTES))
        return MEDIA_UNKNOWN;
    std::vector<MountEntry> mounts = ParseMountInfo(text);
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    std::string folder = error ? path : resolved.string();
    const MountEntry* mount = FindMountOf(mounts, folder);
    return mount ? ClassifyMount(*mount, sysRoot) : MEDIA_UNKNOWN;
}

} // namespace orbica::enrol
