// MS-DOS date and time values as the Windows readers of cabinet, RAR and ACE
// archives turn them into a time value: through a FILETIME and a SYSTEMTIME.
// That route refuses fields that name no real moment (month 13, 30 February,
// hour 24, second 60), where reading the fields as local time would roll them
// over into the next month or day instead.
#pragma once

#include <cstdint>

// The time value of an MS-DOS date (bits 15-9 year - 1980, 8-5 month, 4-0
// day) and time (15-11 hour, 10-5 minute, 4-0 seconds / 2), read as local
// time; 0 when the fields are not a valid date and time.
int64_t TimeFromDosThroughFileTime(uint16_t dosDate, uint16_t dosTime);

// The same for a 32-bit value with the date in the high 16 bits.
inline int64_t TimeFromDosThroughFileTime32(uint32_t value)
{
    return TimeFromDosThroughFileTime(static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value & 0xFFFF));
}
