#include "OrbicaDecomp/ArchiveTime.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace ARCHIVE {

namespace {

// mktime looks at the time-zone file on every call; archives repeat their
// times, so recent answers are kept per thread (exact fields only, so the
// result is always mktime's).
struct TimeCacheSlot {
    int fields[6] = {-1, -1, -1, -1, -1, -1};
    int64_t value = 0;
};
constexpr size_t TIME_CACHE_SLOTS = 256;
thread_local TimeCacheSlot t_timeCache[TIME_CACHE_SLOTS];

int64_t ConvertLocalFields(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    const time_t value = std::mktime(&fields);
    return value == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(value);
}

} // namespace

int64_t TimeFromLocalFields(int year, int month, int day, int hour, int minute, int second)
{
    const int key[6] = {year, month, day, hour, minute, second};
    uint32_t hash = 2166136261u;
    for (int part : key)
        hash = (hash ^ static_cast<uint32_t>(part)) * 16777619u;
    TimeCacheSlot& slot = t_timeCache[(hash ^ (hash >> 16)) % TIME_CACHE_SLOTS];
    if (std::equal(key, key + 6, slot.fields))
        return slot.value;
    slot.value = ConvertLocalFields(year, month, day, hour, minute, second);
    std::copy(key, key + 6, slot.fields);
    return slot.value;
}

int64_t TimeFromSystemTimeFields(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1900)
        return 0;
    return TimeFromLocalFields(year, month, day, hour, minute, second);
}

int64_t TimeFromDosDateTime(uint16_t dosDate, uint16_t dosTime)
{
    return TimeFromLocalFields(((dosDate >> 9) & 0x7F) + 1980, (dosDate >> 5) & 0x0F, dosDate & 0x1F,
                               (dosTime >> 11) & 0x1F, (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2);
}

int64_t TimeFromUtcFieldsReadAsLocal(int64_t unixTime)
{
    if (unixTime < 0 || unixTime > std::numeric_limits<time_t>::max())
        return -1;
    const time_t value = static_cast<time_t>(unixTime);
    std::tm fields{};
    if (!gmtime_r(&value, &fields))
        return -1;
    return TimeFromLocalFields(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                               fields.tm_min, fields.tm_sec);
}

} // namespace ARCHIVE
