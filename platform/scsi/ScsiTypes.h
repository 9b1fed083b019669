// One SCSI command as the transports carry it, and what came back.
//
// Multi-byte fields of MMC command blocks and answers are big-endian; the
// helpers below read and write them without caring about the host order.
#pragma once

#include "platform/core/Error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orbica::scsi {

enum class DataDirection : uint8_t { None, In, Out };

constexpr uint8_t STATUS_GOOD = 0x00;
constexpr uint8_t STATUS_CHECK_CONDITION = 0x02;

// Sense keys we act on.
constexpr uint8_t SENSE_NOT_READY = 0x02;
constexpr uint8_t SENSE_MEDIUM_ERROR = 0x03;
constexpr uint8_t SENSE_HARDWARE_ERROR = 0x04;
constexpr uint8_t SENSE_ILLEGAL_REQUEST = 0x05;
constexpr uint8_t SENSE_UNIT_ATTENTION = 0x06;

constexpr uint32_t DEFAULT_TIMEOUT_MS = 10000;
constexpr size_t MAX_CDB_LENGTH = 16;

struct SenseData {
    bool valid = false;
    uint8_t key = 0;   // sense key (low 4 bits)
    uint8_t asc = 0;   // additional sense code
    uint8_t ascq = 0;  // its qualifier
};

// Decodes fixed (70h/71h) and descriptor (72h/73h) sense data; invalid when
// the bytes are too short or of another format.
SenseData ParseSenseData(const uint8_t* bytes, size_t length);
// "02/3A/00 (medium not present)".
std::string DescribeSense(const SenseData& sense);

struct ScsiCommand {
    std::array<uint8_t, MAX_CDB_LENGTH> cdb{};  // command block, first cdbLength bytes used
    uint8_t cdbLength = 0;                      // 6, 10, 12 or 16
    DataDirection direction = DataDirection::In;
    uint8_t* data = nullptr;                    // caller's buffer of transferLength bytes
    uint32_t transferLength = 0;
    uint32_t timeoutMs = DEFAULT_TIMEOUT_MS;

    uint8_t opcode() const { return cdb[0]; }
    // "43 02 00 00 00 00 00 03 24 00"
    std::string cdbHex() const;
};

struct ScsiResult {
    bool ok = false;          // the command ran and ended with GOOD status
    uint8_t status = 0;       // SCSI status byte
    SenseData sense;          // on CHECK CONDITION
    uint32_t transferred = 0; // bytes moved (transfer length minus residue)
    bool timedOut = false;
    Error error;              // what went wrong, for the log and the caller

    bool checkCondition() const { return status == STATUS_CHECK_CONDITION; }
    bool senseIs(uint8_t key, uint8_t asc) const { return sense.valid && sense.key == key && sense.asc == asc; }
};

inline uint16_t ReadBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t ReadBE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
inline void WriteBE16(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v >> 8); p[1] = static_cast<uint8_t>(v); }
inline void WriteBE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24); p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8); p[3] = static_cast<uint8_t>(v);
}

// Bytes as spaced lower-case hex pairs.
std::string HexBytes(const uint8_t* bytes, size_t length);

} // namespace orbica::scsi
