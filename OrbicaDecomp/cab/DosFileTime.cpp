#include "OrbicaDecomp/cab/DosFileTime.h"

#include "OrbicaDecomp/ArchiveTime.h"

namespace {

int DaysInMonth(int year, int month)
{
    static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

} // namespace

int64_t TimeFromDosThroughFileTime(uint16_t dosDate, uint16_t dosTime)
{
    const int year = ((dosDate >> 9) & 0x7F) + 1980;
    const int month = (dosDate >> 5) & 0x0F;
    const int day = dosDate & 0x1F;
    const int hour = (dosTime >> 11) & 0x1F;
    const int minute = (dosTime >> 5) & 0x3F;
    const int second = (dosTime & 0x1F) * 2;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return 0;
    return ARCHIVE::TimeFromSystemTimeFields(year, month, day, hour, minute, second);
}
