#include "platform/scsi/ScsiTransport.h"

#include "platform/scsi/ScsiLog.h"

namespace orbica::scsi {

ScsiTransport::~ScsiTransport() = default;

bool ScsiTransport::HoldOpen(Error*)
{
    return true;
}

void ScsiTransport::ReleaseHold() {}

ScsiResult ExecuteRetryingUnitAttention(ScsiTransport& transport, ScsiCommand& command, bool* mediaChanged)
{
    ScsiResult result = transport.Execute(command);
    if (result.checkCondition() && result.sense.valid && result.sense.key == SENSE_UNIT_ATTENTION) {
        if (mediaChanged)
            *mediaChanged = true;
        result = transport.Execute(command);
    }
    if (!result.ok)
        LogScsi(transport.DeviceName() + ": " + command.cdbHex() + ": " +
                (result.error ? result.error.describe() : DescribeSense(result.sense)));
    return result;
}

} // namespace orbica::scsi
