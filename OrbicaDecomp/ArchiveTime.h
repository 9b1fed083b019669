// The time rule every lister shares: calendar fields become a time value by
// reading them as local time with daylight saving left to the C library
// (mktime with tm_isdst = -1). Fields the library cannot convert give -1,
// which a listing shows as "FFFFFFFF".
#pragma once

#include <cstdint>

namespace ARCHIVE {

// year is the full year (1980, 2024), month 1-12, second 0-59 (60 allowed).
int64_t TimeFromLocalFields(int year, int month, int day, int hour, int minute, int second);

// The same for fields that come through a Windows SYSTEMTIME-like record:
// a year before 1900 gives 0 instead of a conversion.
int64_t TimeFromSystemTimeFields(int year, int month, int day, int hour, int minute, int second);

// MS-DOS date (bits 15-9 year - 1980, 8-5 month, 4-0 day) and time (15-11 hour,
// 10-5 minute, 4-0 seconds / 2), read as local time.
int64_t TimeFromDosDateTime(uint16_t dosDate, uint16_t dosTime);
// Date in the high 16 bits, time in the low 16 bits (ARJ, LHA level 0/1).
inline int64_t TimeFromDosDateTime32(uint32_t value)
{
    return TimeFromDosDateTime(static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value & 0xFFFF));
}

// A Unix time broken down as UTC calendar fields, then read back as local
// time (the shift by the local offset is what stored listings hold). Values
// that cannot be broken down give -1.
int64_t TimeFromUtcFieldsReadAsLocal(int64_t unixTime);

} // namespace ARCHIVE
