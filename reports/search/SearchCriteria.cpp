#include "reports/search/SearchCriteria.h"

namespace {

int64_t LocalDayAt(int64_t time, int hour, int minute, int second)
{
    std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&value, &local))
        return time;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1; // let the library decide daylight saving for that moment
    std::time_t result = std::mktime(&local);
    return result == static_cast<std::time_t>(-1) ? time : static_cast<int64_t>(result);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

int64_t StartOfLocalDay(int64_t time) { return LocalDayAt(time, 0, 0, 0); }

int64_t EndOfLocalDay(int64_t time) { return LocalDayAt(time, 23, 59, 59); }

std::string FormCriteriaText(const std::string& typed, bool exact)
{
    size_t first = 0;
    size_t end = typed.size();
    while (first < end && IsBlank(typed[first]))
        ++first;
    while (end > first && IsBlank(typed[end - 1]))
        --end;
    std::string text = typed.substr(first, end - first);
    if (text.empty() || exact || text[0] == '*' || text[0] == '?')
        return text;
    return "*" + text;
}
