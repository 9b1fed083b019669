/*
 * Builds the command blocks that are sent to a drive; nothing is sent here. A shared helper sets
 * the opcode, block length, buffer and direction, and each builder then fills in the bytes its
 * command needs. The blocks keep the caller's data pointer, so the buffer must outlive the sending
 * of the command.
 */
#include "drives/MmcCommands.h"

namespace orbica::drives {

namespace {

using scsi::DataDirection;
using scsi::WriteBE16;
using scsi::WriteBE32;

ScsiCommand Block(uint8_t opcode, uint8_t length, uint8_t* data = nullptr, uint32_t transfer = 0)
{
    ScsiCommand command;
    command.cdb[0] = opcode;
    command.cdbLength = length;
    command.data = data;
    command.transferLength = transfer;
    // The direction follows from the size: a command without a transfer has no data phase, and the
    // others read from the drive.
    command.direction = transfer ? DataDirection::In : DataDirection::None;
    return command;
}

uint16_t Allocation(uint32_t length)
{
    // The field has 16 bits, so larger lengths are capped: a plain cast would turn 70000 into
    // 4464.
    return static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
}

} // namespace

ScsiCommand TestUnitReady()
{
    return Block(OP_TEST_UNIT_READY, 6);
}

ScsiCommand Inquiry(uint8_t* data, uint32_t length)
{
    ScsiCommand command = Block(OP_INQUIRY, 6, data, length);
    // The 6-byte INQUIRY block gets a one-byte allocation length, so it is capped at 255.
    command.cdb[4] = static_cast<uint8_t>(length > 0xFF ? 0xFF : length);
    return command;
}

ScsiCommand ModeSenseCapabilities6(uint8_t* data, uint32_t length)
{
    ScsiCommand command = Block(OP_MODE_SENSE_6, 6, data, length);
    command.cdb[1] = 0x08; // no block descriptors
    command.cdb[2] = 0x2A; // CD/DVD capabilities page, current values
    // The allocation length is fixed at 28 whatever length is, so the drive is never asked for
    // more than that.
    command.cdb[4] = 28;
    return command;
}

ScsiCommand ModeSenseCapabilities10(uint8_t* data, uint32_t length)
{
    ScsiCommand command = Block(OP_MODE_SENSE_10, 10, data, length);
    command.cdb[1] = 0x08;
    command.cdb[2] = 0x2A;
    // Fixed at 32 here, as the 10-byte command's mode header is 4 bytes longer than that of the
    // 6-byte one.
    WriteBE16(&command.cdb[7], 32);
    return command;
}

ScsiCommand GetMediaEventStatus(uint8_t* data, uint32_t length)
{
    ScsiCommand command = Block(OP_GET_EVENT_STATUS, 10, data, length);
    command.cdb[1] = 0x01; // polled
    command.cdb[4] = 0x10; // media class
    WriteBE16(&command.cdb[7], 10);
    return command;
}

ScsiCommand StartStopUnit(bool eject)
{
    ScsiCommand command = Block(OP_START_STOP_UNIT, 6);
    command.cdb[1] = 0x01;                    // immediate
    command.cdb[4] = eject ? 0x02 : 0x03;     // LoEj, plus Start to load
    // Moving the tray is slow, so the command is given 30 seconds.
    command.timeoutMs = 30000;
    return command;
}

ScsiCommand PreventAllowMediumRemoval(uint8_t prevent)
{
    ScsiCommand command = Block(OP_PREVENT_ALLOW, 6);
    command.cdb[4] = prevent;
    return command;
}

ScsiCommand ReadDiscInformation(uint8_t* data, uint32_t length)
{
    ScsiCommand command = Block(OP_READ_DISC_INFORMATION, 10, data, length);
    WriteBE16(&command.cdb[7], Allocation(length));
    return command;
}

ScsiCommand ReadToc(uint8_t format, uint8_t* data, uint32_t length)
{
    ScsiCommand command = Block(OP_READ_TOC, 10, data, length);
    // ParseToc reads minutes, seconds and frames from the descriptors, so this bit must stay set
    // for it.
    command.cdb[1] = 0x02; // MSF addresses
    command.cdb[2] = format & 0x0F;
    WriteBE16(&command.cdb[7], Allocation(length));
    return command;
}

ScsiCommand ReadSubChannel(uint8_t format, uint8_t track, uint8_t* data, uint32_t length)
{
    ScsiCommand command = Block(OP_READ_SUB_CHANNEL, 10, data, length);
    command.cdb[2] = 0x40; // SubQ
    command.cdb[3] = format;
    // The track counts only for the ISRC format; ReadUpc passes 0.
    command.cdb[6] = track;
    WriteBE16(&command.cdb[7], Allocation(length));
    return command;
}

ScsiCommand ReadDvdPhysicalFormat(uint8_t* data, uint32_t length)
{
    ScsiCommand command = Block(OP_READ_DVD_STRUCTURE, 12, data, length);
    WriteBE16(&command.cdb[8], Allocation(length));
    return command;
}

ScsiCommand ReadCapacity(uint8_t* data)
{
    // The answer is always 8 bytes, the last block's address and the block size, and the block has
    // no allocation length to fill.
    return Block(OP_READ_CAPACITY, 10, data, 8);
}

ScsiCommand ReadCdUserData(uint32_t block, uint8_t* data, uint32_t length)
{
    ScsiCommand command = Block(OP_READ_CD, 12, data, length);
    WriteBE32(&command.cdb[2], block);
    // Low byte of a three-byte block count. The length parameter only sizes the transfer and must
    // cover one sector.
    command.cdb[8] = 1;    // one block
    command.cdb[9] = 0x10; // user data only
    return command;
}

ScsiCommand Read10(uint32_t block, uint16_t blocks, uint8_t* data, uint32_t length)
{
    ScsiCommand command = Block(OP_READ_10, 10, data, length);
    WriteBE32(&command.cdb[2], block);
    // The drive is told a number of blocks, while length is in bytes, so the two must agree: 1
    // block goes with 2048.
    WriteBE16(&command.cdb[7], blocks);
    return command;
}

} // namespace orbica::drives
