#include "shell/StandInDrives.h"

#include "drives/CCDDriveManager.h"
#include "platform/scsi/DiscModel.h"
#include "platform/scsi/FakeDriveTransport.h"

#ifdef ORBICA_HAVE_ENROL_DISC
#include "enrol/disc/FolderMountService.h"
#endif

#include <sstream>
#include <vector>

namespace orbica::shell {

bool AddStandInDrives(drives::CCDDriveManager& manager, const char* value, std::string* problem)
{
    if (!value || !*value)
        return true;
    std::stringstream entries(value);
    std::string entry, folder;
    std::vector<scsi::FakeDriveTransport*> added;
    while (std::getline(entries, entry, ';')) {
        if (entry.empty())
            continue;
        const size_t equals = entry.find('=');
        const std::string model = entry.substr(0, equals);
        if (equals != std::string::npos && folder.empty())
            folder = entry.substr(equals + 1);
        scsi::DiscModel disc;
        Error error;
        if (!scsi::LoadDiscModel(model, &disc, &error)) {
            *problem = model + ": " + error.describe();
            return false;
        }
        auto transport = std::make_unique<scsi::FakeDriveTransport>(std::move(disc),
                                                                    "stand-in-" + std::to_string(added.size() + 1));
        added.push_back(transport.get());
        manager.AddDrive(std::move(transport), false);
    }
    manager.SetLabelQuery([added](const drives::CDDriveInfo& info, std::string* label) {
        for (scsi::FakeDriveTransport* drive : added)
            if (drive->Model().label && info.device == drive->DeviceName()) {
                *label = *drive->Model().label;
                return true;
            }
        return false;
    });
#ifdef ORBICA_HAVE_ENROL_DISC
    manager.SetDesktopService(std::make_shared<enrol::FolderMountService>(folder));
#endif
    return true;
}

} // namespace orbica::shell
