// The desktop's disc service (udisks2 in the user-interface layer): mounts a
// data disc where the session expects it and ejects a disc with its file
// systems unmounted first. The drive manager puts it in front of what it
// can do itself (START STOP UNIT; it cannot mount).
#pragma once

#include "platform/core/Error.h"

#include <string>

namespace orbica::drives {

class DesktopDiscService {
public:
    virtual ~DesktopDiscService() = default;
    // False (with error) when the service is absent or refused: the caller
    // then sends START STOP UNIT itself.
    virtual bool Eject(const std::string& device, Error* error) = 0;
    // The mount point of the disc's file system, mounting it when needed.
    virtual bool Mount(const std::string& device, std::string* mountPoint, Error* error) = 0;
};

} // namespace orbica::drives
