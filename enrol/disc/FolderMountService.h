// A stand-in for the desktop's disc service when the drive is a fake one:
// its data disc is "mounted" on a given folder, and nothing is ejected.
#pragma once

#include "drives/DesktopDiscService.h"

#include <string>

namespace orbica::enrol {

class FolderMountService : public drives::DesktopDiscService {
public:
    // An empty folder: the disc cannot be mounted.
    explicit FolderMountService(std::string folder) : m_folder(std::move(folder)) {}
    bool Eject(const std::string&, Error* error) override
    {
        *error = Error(ErrorCode::Unsupported, "a stand-in drive has no desktop service to eject it");
        return false;
    }
    bool Mount(const std::string& device, std::string* mountPoint, Error* error) override
    {
        if (m_folder.empty()) {
            *error = Error(ErrorCode::NotFound, device + " is not mounted (no folder stands for its files)");
            return false;
        }
        *mountPoint = m_folder;
        return true;
    }

private:
    std::string m_folder;
};

} // namespace orbica::enrol
