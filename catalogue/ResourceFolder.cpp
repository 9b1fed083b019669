#include "catalogue/ResourceFolder.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace orbica {

namespace {

bool HoldsUiAssets(const std::string& folder)
{
    if (folder.empty())
        return false;
    struct stat info {};
    return ::stat((folder + "/uiassets").c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string GetExecutableFolder()
{
    std::string buffer(4096, '\0');
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return {};
    buffer.resize(static_cast<size_t>(length));
    size_t slash = buffer.rfind('/');
    if (slash == std::string::npos)
        return {};
    return buffer.substr(0, slash == 0 ? 1 : slash);
}

std::string FindResourceFolder()
{
    if (const char* overridden = std::getenv("ORBICA_RESOURCE_DIR"); overridden && HoldsUiAssets(overridden)) {
        std::string folder = overridden;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    std::string executableFolder = GetExecutableFolder();
    if (HoldsUiAssets(executableFolder))
        return executableFolder;
    std::string installed = executableFolder + "/../share/orbica";
    if (!executableFolder.empty() && HoldsUiAssets(installed))
        return installed;
    return {};
}

} // namespace orbica
