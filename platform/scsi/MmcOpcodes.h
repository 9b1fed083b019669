// Operation codes of the MMC commands the drive code sends and the fake
// drive answers.
#pragma once

#include <cstdint>

namespace orbica::scsi::mmc {

constexpr uint8_t OP_TEST_UNIT_READY = 0x00;
constexpr uint8_t OP_INQUIRY = 0x12;
constexpr uint8_t OP_MODE_SENSE_6 = 0x1A;
constexpr uint8_t OP_START_STOP_UNIT = 0x1B;
constexpr uint8_t OP_PREVENT_ALLOW = 0x1E;
constexpr uint8_t OP_READ_CAPACITY = 0x25;
constexpr uint8_t OP_READ_10 = 0x28;
constexpr uint8_t OP_READ_SUB_CHANNEL = 0x42;
constexpr uint8_t OP_READ_TOC = 0x43;
constexpr uint8_t OP_GET_EVENT_STATUS = 0x4A;
constexpr uint8_t OP_READ_DISC_INFORMATION = 0x51;
constexpr uint8_t OP_MODE_SENSE_10 = 0x5A;
constexpr uint8_t OP_READ_DVD_STRUCTURE = 0xAD;
constexpr uint8_t OP_READ_CD = 0xBE;

} // namespace orbica::scsi::mmc
