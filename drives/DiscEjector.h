// A desktop service that ejects a disc the way the session expects (its
// file systems unmounted first), put in front of the drive's own START STOP
// UNIT command by whoever has one (the user-interface layer's udisks client).
#pragma once

#include "platform/core/Error.h"

#include <string>

namespace orbica::drives {

class DiscEjector {
public:
    virtual ~DiscEjector() = default;
    // False (with error) when the service is absent or refused: the caller
    // then sends START STOP UNIT itself.
    virtual bool Eject(const std::string& device, Error* error) = 0;
};

} // namespace orbica::drives
