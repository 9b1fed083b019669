#include "catalogue/FileHelpers.h"

#include "catalogue/ResourceFolder.h"
#include "platform/core/RegularFile.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <glob.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

// The version the platform layer reports: the NT family, a current release.
constexpr uint32_t REPORTED_MAJOR_VERSION = 10;
constexpr uint32_t REPORTED_MINOR_VERSION = 0;
constexpr uint32_t REPORTED_BUILD_NUMBER = 19045;

// Largest resource file we read into memory.
constexpr uint64_t MAX_RESOURCE_SIZE = 64ull * 1024 * 1024;

constexpr const char* DISK_LABEL_FOLDER = "/dev/disk/by-label";

std::atomic<MessageSink> g_messageSink{nullptr};

bool HasWildcard(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

std::string RealPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// Names under /dev/disk/by-label escape bytes as "\xNN" (a blank is "\x20").
std::string UnescapeLabel(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const std::string hex(name.substr(i + 2, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    return out;
}

// The device that holds the file system of path: path itself when it is a
// block device, else the source of the mount whose device number is path's.
std::string VolumeDevice(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    if (S_ISBLK(info.st_mode))
        return RealPath(path);
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    // mountinfo: id parent major:minor root mount-point options ... - type source super-options
    const std::string wanted = std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, device;
        fields >> id >> parent >> device;
        if (device != wanted)
            continue;
        const size_t separator = line.find(" - ");
        if (separator == std::string::npos)
            continue;
        std::istringstream tail(line.substr(separator + 3));
        std::string type, source;
        tail >> type >> source;
        // A volume without a device of its own (tmpfs, overlay) is still a
        // volume; it has no label.
        return source.rfind("/dev/", 0) == 0 ? RealPath(source) : source;
    }
    return {};
}

} // namespace

bool GetOSVersionInfo(OSVersionInfo* out)
{
    if (!out)
        return false;
    *out = OSVersionInfo();
    out->majorVersion = REPORTED_MAJOR_VERSION;
    out->minorVersion = REPORTED_MINOR_VERSION;
    out->buildNumber = REPORTED_BUILD_NUMBER;
    out->platformId = OSVersionInfo::PLATFORM_WIN32_NT;
    return true;
}

bool IsWindowsXPOrLater(const OSVersionInfo& version)
{
    if (version.platformId != OSVersionInfo::PLATFORM_WIN32_NT)
        return false;
    return version.majorVersion > 5 || (version.majorVersion == 5 && version.minorVersion >= 1);
}

bool IsWindowsXPOrLater()
{
    OSVersionInfo version;
    return GetOSVersionInfo(&version) && IsWindowsXPOrLater(version);
}

uint32_t GetDllVersion(const std::string& dllPath)
{
    void* module = dlopen(dllPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return 0;
    using GetVersionFunction = int32_t (*)(DllVersionInfo*);
    uint32_t result = 0;
    if (auto function = reinterpret_cast<GetVersionFunction>(dlsym(module, "DllGetVersion"))) {
        DllVersionInfo info;
        if (function(&info) == 0)
            result = (info.majorVersion << 16) | (info.minorVersion & 0xFFFF);
    }
    dlclose(module);
    return result;
}

bool FileExists(const std::string& path)
{
    if (path.empty())
        return false;
    const size_t slash = path.find_last_of('/');
    const std::string_view last = slash == std::string::npos ? std::string_view(path)
                                                              : std::string_view(path).substr(slash + 1);
    if (HasWildcard(last)) {
        glob_t matches {};
        const int result = glob(path.c_str(), GLOB_NOSORT | GLOB_NOESCAPE, nullptr, &matches);
        const bool found = result == 0 && matches.gl_pathc > 0;
        globfree(&matches);
        return found;
    }
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool MakeTempFileName(std::string& out, std::string_view prefix, unsigned unique, orbica::Error* error)
{
    out.clear();
    if (error)
        *error = orbica::Error();
    if (prefix.find('/') != std::string_view::npos) {
        if (error)
            *error = orbica::Error(orbica::ErrorCode::InvalidArgument, "a prefix of a file name holds no \"/\"");
        return false;
    }
    std::string folder = "/tmp";
    if (const char* variable = std::getenv("TMPDIR"); variable && *variable) {
        struct stat info {};
        if (stat(variable, &info) == 0 && S_ISDIR(info.st_mode))
            folder = variable;
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (error)
            *error = orbica::Error::FromErrno(errno ? errno : ENOTDIR, "temporary folder " + folder);
        return false;
    }
    if (unique != 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%X", unique);
        out = folder + "/" + std::string(prefix) + number + ".tmp";
        return true;
    }
    std::string name = folder + "/" + std::string(prefix) + "XXXXXX.tmp";
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) {
        if (error)
            *error = orbica::Error::FromErrno(errno, "create a file in " + folder);
        return false;
    }
    close(fd);
    out = name;
    return true;
}

bool IsCdaEntry(std::string_view name, std::string_view extension)
{
    return extension == "cda" && name.find(".cda") == std::string_view::npos;
}

bool LoadResourceToStream(std::string_view name, std::string_view type, std::string& out, const std::string& folder)
{
    out.clear();
    if (name.empty() || name.front() == '/')
        return false;
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    std::string base = folder;
    if (base.empty()) {
        const std::string resources = orbica::FindResourceFolder();
        if (resources.empty())
            return false;
        base = resources + "/uiassets";
    }
    std::vector<uint8_t> bytes;
    if (orbica::RegularFile::ReadAll(base + "/" + std::string(name), bytes, MAX_RESOURCE_SIZE))
        return false;
    if (bytes.empty())
        return false;
    out.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

bool QueryDriveVolumeLabel(const std::string& drive, std::string* label)
{
    if (label)
        label->clear();
    struct stat info {};
    if (drive.empty() || stat(drive.c_str(), &info) != 0)
        return false;
    const std::string device = VolumeDevice(drive);
    if (device.rfind("/dev/", 0) != 0)
        return true; // a volume without a block device of its own has no label
    DIR* labels = opendir(DISK_LABEL_FOLDER);
    if (!labels)
        return true;
    while (dirent* entry = readdir(labels)) {
        if (entry->d_name[0] == '.')
            continue;
        if (RealPath(std::string(DISK_LABEL_FOLDER) + "/" + entry->d_name) == device) {
            if (label)
                *label = UnescapeLabel(entry->d_name);
            break;
        }
    }
    closedir(labels);
    return true;
}

std::string& GetDriveVolumeLabel(std::string& out, const std::string& drive)
{
    if (!QueryDriveVolumeLabel(drive, &out))
        out.clear();
    return out;
}

void SetMessageSink(MessageSink sink)
{
    g_messageSink.store(sink);
}

void ShowErrorMessage(std::string_view text, std::string_view caption)
{
    if (MessageSink sink = g_messageSink.load()) {
        sink(caption, text);
        return;
    }
    std::fprintf(stderr, "%.*s: %.*s%s", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data(), (!text.empty() && text.back() == '\n') ? "" : "\n");
}
