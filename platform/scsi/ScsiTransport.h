// The interface every way of reaching a drive implements: the SG_IO device,
// the fake drive of a disc model, the replay of a command dump.
//
// A transport carries one command block and brings back the status, sense
// data and the bytes moved. It never shows anything to the user; failures
// come back in the result and go to the drive log.
#pragma once

#include "platform/scsi/ScsiTypes.h"

#include <string>

namespace orbica::scsi {

class ScsiTransport {
public:
    virtual ~ScsiTransport();

    virtual ScsiResult Execute(ScsiCommand& command) = 0;

    // The device path or the source the answers come from, for messages.
    virtual std::string DeviceName() const = 0;

    // Keeps the device open until the matching ReleaseHold (counted). A tray
    // lock lasts only as long as an open descriptor: the kernel unlocks the
    // door at the last close. Transports without a device always succeed.
    virtual bool HoldOpen(Error* error);
    virtual void ReleaseHold();
};

// Execute, sending the command a second time when the drive answers UNIT
// ATTENTION (a medium change or reset is reported once, to the next command).
// mediaChanged (when given) is set when that happened.
ScsiResult ExecuteRetryingUnitAttention(ScsiTransport& transport, ScsiCommand& command, bool* mediaChanged = nullptr);

} // namespace orbica::scsi
