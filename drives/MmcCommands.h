// The MMC command blocks the drive manager sends, one builder each. The
// caller's buffer and transfer length go in; allocation lengths are written
// into the block as the command defines them (big-endian).
#pragma once

#include "platform/scsi/MmcOpcodes.h"
#include "platform/scsi/ScsiTypes.h"

namespace orbica::drives {

using scsi::ScsiCommand;

using namespace scsi::mmc;

// PREVENT ALLOW MEDIUM REMOVAL's Prevent field. The lock uses the plain
// prevent state, which the unlock value 00h clears; the persistent state
// (11b) would outlive the unlock.
constexpr uint8_t PREVENT_ALLOW_UNLOCK = 0x00;
constexpr uint8_t PREVENT_ALLOW_LOCK = 0x01;

constexpr uint8_t TOC_FORMAT_TOC = 0x00;
constexpr uint8_t TOC_FORMAT_CD_TEXT = 0x05;
constexpr uint8_t SUB_CHANNEL_MCN = 0x02;
constexpr uint8_t SUB_CHANNEL_ISRC = 0x03;

ScsiCommand TestUnitReady();
ScsiCommand Inquiry(uint8_t* data, uint32_t length);
ScsiCommand ModeSenseCapabilities6(uint8_t* data, uint32_t length);
ScsiCommand ModeSenseCapabilities10(uint8_t* data, uint32_t length);
ScsiCommand GetMediaEventStatus(uint8_t* data, uint32_t length);
ScsiCommand StartStopUnit(bool eject);
ScsiCommand PreventAllowMediumRemoval(uint8_t prevent);
ScsiCommand ReadDiscInformation(uint8_t* data, uint32_t length);
ScsiCommand ReadToc(uint8_t format, uint8_t* data, uint32_t length);
ScsiCommand ReadSubChannel(uint8_t format, uint8_t track, uint8_t* data, uint32_t length);
ScsiCommand ReadDvdPhysicalFormat(uint8_t* data, uint32_t length);
ScsiCommand ReadCapacity(uint8_t* data);
ScsiCommand ReadCdUserData(uint32_t block, uint8_t* data, uint32_t length);
ScsiCommand Read10(uint32_t block, uint16_t blocks, uint8_t* data, uint32_t length);

} // namespace orbica::drives
