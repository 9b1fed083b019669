#include "platform/scsi/ScsiTypes.h"

#include <cstdio>

namespace orbica::scsi {

SenseData ParseSenseData(const uint8_t* bytes, size_t length)
{
    SenseData sense;
    if (!bytes || length < 1)
        return sense;
    const uint8_t responseCode = bytes[0] & 0x7F;
    if ((responseCode == 0x70 || responseCode == 0x71) && length >= 14) {
        sense.key = bytes[2] & 0x0F;
        sense.asc = bytes[12];
        sense.ascq = bytes[13];
        sense.valid = true;
    } else if ((responseCode == 0x72 || responseCode == 0x73) && length >= 4) {
        sense.key = bytes[1] & 0x0F;
        sense.asc = bytes[2];
        sense.ascq = bytes[3];
        sense.valid = true;
    }
    return sense;
}

std::string DescribeSense(const SenseData& sense)
{
    if (!sense.valid)
        return "no sense data";
    char text[16];
    std::snprintf(text, sizeof text, "%02X/%02X/%02X", sense.key, sense.asc, sense.ascq);
    std::string out = text;
    const char* meaning = nullptr;
    if (sense.asc == 0x3A)
        meaning = "medium not present";
    else if (sense.asc == 0x28)
        meaning = "medium may have changed";
    else if (sense.asc == 0x29)
        meaning = "reset occurred";
    else if (sense.asc == 0x20)
        meaning = "invalid command operation code";
    else if (sense.asc == 0x24)
        meaning = "invalid field in command block";
    else if (sense.asc == 0x04)
        meaning = "not ready";
    else if (sense.key == SENSE_MEDIUM_ERROR)
        meaning = "medium error";
    else if (sense.key == SENSE_HARDWARE_ERROR)
        meaning = "hardware error";
    if (meaning)
        out += std::string(" (") + meaning + ")";
    return out;
}

std::string HexBytes(const uint8_t* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 3);
    for (size_t i = 0; i < length; ++i) {
        if (i)
            out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string ScsiCommand::cdbHex() const
{
    return HexBytes(cdb.data(), cdbLength <= MAX_CDB_LENGTH ? cdbLength : MAX_CDB_LENGTH);
}

} // namespace orbica::scsi
