/*
 * Finds optical and floppy drives by listing sysfs block devices, and finds where a device is
 * mounted by searching the mount table. Both drive searches share one directory scan that filters
 * and orders the names; the optical one then reads each device's small attribute files. The mount
 * search works from the device's number instead of its name. Anything that cannot be opened gives
 * an empty result, not an error.
 */
#include "drives/DriveFinder.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace orbica::drives {

namespace {

std::string ReadSmallFile(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    // Only the first line is read. A missing file gives an empty string, which the caller cannot
    // tell from an empty file.
    std::getline(in, text);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return text;
}

std::vector<std::string> BlockDevices(const std::string& sysRoot, const std::string& prefix)
{
    std::vector<std::string> names;
    DIR* folder = opendir((sysRoot + "/class/block").c_str());
    if (!folder)
        return names;
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // The prefix must be followed by digits and nothing else: "sr0" passes, "sr" and "sr0a" do
        // not.
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            names.push_back(name);
    }
    closedir(folder);
    // Shorter names go first, so sr2 comes before sr10, which plain text order would reverse.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape takes four characters: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A
        // backslash with fewer than three characters after it is copied as it is.
        if (text[i] == '\\' && text.size() - i >= 4) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::vector<FoundDrive> FindOpticalDrives(const std::string& sysRoot)
{
    std::vector<FoundDrive> drives;
    for (const std::string& name : BlockDevices(sysRoot, "sr")) {
        const std::string device = sysRoot + "/class/block/" + name + "/device/";
        if (ReadSmallFile(device + "type") != "5")
            continue;
        drives.push_back({"/dev/" + name, ReadSmallFile(device + "vendor"), ReadSmallFile(device + "model"),
                          ReadSmallFile(device + "rev")});
    }
    return drives;
}

std::vector<std::string> FindFloppyDrives(const std::string& sysRoot)
{
    std::vector<std::string> floppies;
    for (const std::string& name : BlockDevices(sysRoot, "fd"))
        floppies.push_back("/dev/" + name);
    return floppies;
}

std::string FindMountPoint(const std::string& device, const std::string& mountInfo)
{
    struct stat info {};
    if (stat(device.c_str(), &info) != 0 || !S_ISBLK(info.st_mode))
        return {};
    // Comparing device numbers also works when device is a symbolic link, since stat follows it.
    const std::string wanted = std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
    std::ifstream in(mountInfo);
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options ...
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point;
        if (fields >> id >> parent >> numbers >> root >> point && numbers == wanted)
            return Unescape(point);
    }
    return {};
}

} // namespace orbica::drives
