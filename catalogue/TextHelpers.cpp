#include "catalogue/TextHelpers.h"

#include "platform/regexp/WildcardMask.h"
#include "platform/text/CaseFold.h"
#include "platform/text/Composition.h"
#include "platform/text/Utf8.h"
#include "platform/xml/XmlText.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <langinfo.h>

namespace {

using orbica::text::DecodeUtf8;
using orbica::text::FoldCodePoint;
using orbica::text::ToLowerCodePoint;
using orbica::text::ToUpperCodePoint;

// Latest time the "T" form may name: 3000-12-31 23:59:59 UTC.
constexpr int64_t MAX_PARSED_TIME = 32535215999;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// ---------------------------------------------------------------- dates

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

int WeekDay(const SystemTime& time)
{
    const int64_t days = DaysFromCivil(time.year, time.month, time.day);
    return static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday (4)
}

std::string LocaleText(nl_item item)
{
    const char* text = nl_langinfo(item);
    return orbica::text::SanitizeUtf8(text ? text : "");
}

std::string DayName(int weekDay, bool abbreviated)
{
    if (weekDay < 0 || weekDay > 6)
        return {};
    return LocaleText((abbreviated ? ABDAY_1 : DAY_1) + weekDay);
}

std::string MonthName(unsigned month, bool abbreviated)
{
    if (month < 1 || month > 12)
        return {};
    return LocaleText((abbreviated ? ABMON_1 : MON_1) + static_cast<int>(month) - 1);
}

std::string Number(unsigned value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", width, value);
    return text;
}

// One picture, with the letters of dates (timePicture false) or of times.
std::string FormatPicture(std::string_view picture, const SystemTime& time, bool timePicture)
{
    std::string out;
    size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            ++i;
            if (i < picture.size() && picture[i] == '\'') { // '' outside quotes: one quote
                out.push_back('\'');
                ++i;
                continue;
            }
            while (i < picture.size()) {
                if (picture[i] == '\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                        out.push_back('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out.push_back(picture[i++]);
            }
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        const bool letter = timePicture ? (c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't')
                                        : (c == 'd' || c == 'M' || c == 'y' || c == 'g');
        if (!letter) {
            out.push_back(c);
            ++i;
            continue;
        }
        i += run;
        const int width = run >= 2 ? 2 : 1;
        switch (c) {
        case 'd':
            if (run <= 2)
                out += Number(time.day, width);
            else
                out += DayName(WeekDay(time), run == 3);
            break;
        case 'M':
            if (run <= 2)
                out += Number(time.month, width);
            else
                out += MonthName(time.month, run == 3);
            break;
        case 'y':
            if (run <= 2)
                out += Number(time.year % 100, width);
            else
                out += Number(time.year, 4);
            break;
        case 'g':
            out += "A.D.";
            break;
        case 'h':
            out += Number(time.hour % 12 == 0 ? 12 : time.hour % 12, width);
            break;
        case 'H':
            out += Number(time.hour, width);
            break;
        case 'm':
            out += Number(time.minute, width);
            break;
        case 's':
            out += Number(time.second, width);
            break;
        case 't': {
            const std::string designator = LocaleText(time.hour < 12 ? AM_STR : PM_STR);
            out += run == 1 ? designator.substr(0, 1) : designator;
            break;
        }
        }
    }
    return out;
}

std::tm ToTm(const SystemTime& time)
{
    std::tm tm {};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    tm.tm_wday = WeekDay(time);
    tm.tm_isdst = -1;
    return tm;
}

std::string StrFTime(const std::string& format, const SystemTime& time)
{
    const std::tm tm = ToTm(time);
    char buffer[256];
    const size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &tm);
    return orbica::text::SanitizeUtf8(std::string_view(buffer, length));
}

// The locale's time format with the seconds taken out.
std::string TimeFormatWithoutSeconds()
{
    std::string format = nl_langinfo(T_FMT);
    auto replace = [&format](std::string_view from, std::string_view to) {
        for (size_t at = format.find(from); at != std::string::npos; at = format.find(from, at + to.size()))
            format.replace(at, from.size(), to);
    };
    replace("%r", "%I:%M %p");
    replace("%T", "%H:%M");
    replace(":%S", "");
    replace(".%S", "");
    replace("%S", "");
    return format.empty() ? "%H:%M" : format;
}

// The C library's leading-number conversion (atoi) of a field.
int LeadingInt(std::string_view field)
{
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    int value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = value * 10 + (field[i] - '0'); // fields are at most 4 characters
    return negative ? -value : value;
}

int64_t DefaultParsedTime()
{
    std::tm tm {};
    tm.tm_year = 71;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// ---------------------------------------------------------------- wildcards

// One step of a wildcard pattern.
struct WildcardToken {
    enum Kind { Literal, AnyOne, AnyRun, Set } kind;
    char32_t character = 0; // Literal
    size_t setBegin = 0;    // Set: its items in WildcardPattern::items
    size_t setEnd = 0;
};

// One member of a set, tried in order.
struct SetItem {
    enum Kind { Range, Fail } kind; // Fail: a "-" before "]", which ends the set unmatched
    char32_t low = 0;
    char32_t high = 0;
};

struct WildcardPattern {
    std::vector<WildcardToken> tokens;
    std::vector<SetItem> items;
};

WildcardPattern CompilePattern(const std::u32string& pattern)
{
    WildcardPattern compiled;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        if (c == '*') {
            if (compiled.tokens.empty() || compiled.tokens.back().kind != WildcardToken::AnyRun)
                compiled.tokens.push_back({WildcardToken::AnyRun});
            continue;
        }
        if (c == '?') {
            compiled.tokens.push_back({WildcardToken::AnyOne});
            continue;
        }
        const size_t close = c == '[' ? pattern.find(U']', i + 1) : std::u32string::npos;
        if (close == std::u32string::npos) {
            compiled.tokens.push_back({WildcardToken::Literal, c});
            continue;
        }
        WildcardToken set{WildcardToken::Set};
        set.setBegin = compiled.items.size();
        char32_t previous = 0; // the member before a "-"; code 0 when "-" comes first
        for (size_t j = i + 1; j < close; ++j) {
            if (pattern[j] == '-') {
                if (j + 1 >= close) {
                    compiled.items.push_back({SetItem::Fail});
                    break;
                }
                const char32_t high = pattern[++j];
                compiled.items.push_back({SetItem::Range, previous, high});
                previous = high;
                continue;
            }
            compiled.items.push_back({SetItem::Range, pattern[j], pattern[j]});
            previous = pattern[j];
        }
        set.setEnd = compiled.items.size();
        compiled.tokens.push_back(set);
        i = close;
    }
    return compiled;
}

bool InSet(const WildcardPattern& pattern, const WildcardToken& set, char32_t c, bool caseSensitive)
{
    char32_t candidates[4] = {c, c, c, c};
    const size_t count = caseSensitive ? 1 : 4;
    if (!caseSensitive) {
        candidates[1] = FoldCodePoint(c);
        candidates[2] = ToLowerCodePoint(c);
        candidates[3] = ToUpperCodePoint(c);
    }
    for (size_t i = set.setBegin; i < set.setEnd; ++i) {
        const SetItem& item = pattern.items[i];
        if (item.kind == SetItem::Fail)
            return false;
        for (size_t k = 0; k < count; ++k) {
            if (candidates[k] >= item.low && candidates[k] <= item.high)
                return true;
        }
    }
    return false;
}

bool TokenMatches(const WildcardPattern& pattern, const WildcardToken& token, char32_t c, bool caseSensitive)
{
    switch (token.kind) {
    case WildcardToken::AnyOne:
        return true;
    case WildcardToken::Literal:
        return token.character == c || (!caseSensitive && FoldCodePoint(token.character) == FoldCodePoint(c));
    case WildcardToken::Set:
        return InSet(pattern, token, c, caseSensitive);
    case WildcardToken::AnyRun:
        break;
    }
    return false;
}

std::u32string FoldedCodePoints(std::string_view text, bool fold)
{
    std::u32string out = orbica::text::Utf8ToCodePoints(text);
    if (fold) {
        for (char32_t& c : out)
            c = FoldCodePoint(c);
    }
    return out;
}

// ---------------------------------------------------------------- formats

// True when format holds exactly one conversion of an int ("%d", "%5u",
// "%02X", ...) besides literal text and "%%".
bool IsSingleIntegerFormat(std::string_view format)
{
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                ++i;
        }
        if (i >= format.size() || std::string_view("diuxXo").find(format[i]) == std::string_view::npos)
            return false;
        ++conversions;
    }
    return conversions == 1;
}

} // namespace

SystemTime SystemTimeFromSeconds(int64_t seconds, bool local)
{
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm tm {};
    if (!(local ? localtime_r(&value, &tm) : gmtime_r(&value, &tm)))
        return SystemTime();
    SystemTime time;
    time.year = static_cast<uint16_t>(tm.tm_year + 1900);
    time.month = static_cast<uint16_t>(tm.tm_mon + 1);
    time.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    time.day = static_cast<uint16_t>(tm.tm_mday);
    time.hour = static_cast<uint16_t>(tm.tm_hour);
    time.minute = static_cast<uint16_t>(tm.tm_min);
    time.second = static_cast<uint16_t>(tm.tm_sec);
    return time;
}

void FormatWithThousands(int64_t value, std::string& out)
{
    out.clear();
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    if (value < 0)
        out.push_back('-');
    size_t first = digits.size() % 3;
    if (first == 0)
        first = 3;
    out.append(digits, 0, first);
    for (size_t i = first; i < digits.size(); i += 3) {
        out.push_back(',');
        out.append(digits, i, 3);
    }
}

int FormatLengthOrSize(bool audioLength, uint64_t value, std::string& out)
{
    out.clear();
    if (audioLength) {
        const uint64_t seconds = value / 75;
        char text[48];
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned long long>(seconds % 60));
        out = text;
        return 1;
    }
    const uint64_t kilobytes = value <= 1024 ? 1 : value / 1024;
    FormatWithThousands(static_cast<int64_t>(kilobytes), out);
    out += " KB";
    return 1;
}

int FormatDateTime(const SystemTime& time, bool localeFormat, std::string& out, const char* dateFormat,
                   const char* timeFormat)
{
    out.clear();
    if (!localeFormat) {
        out = FormatPicture(dateFormat ? dateFormat : DEFAULT_DATE_PICTURE, time, false) + "T"
            + FormatPicture(timeFormat ? timeFormat : DEFAULT_TIME_PICTURE, time, true);
        return 1;
    }
    const std::string date = dateFormat ? FormatPicture(dateFormat, time, false) : StrFTime(nl_langinfo(D_FMT), time);
    const std::string clock = timeFormat ? FormatPicture(timeFormat, time, true) : StrFTime(TimeFormatWithoutSeconds(), time);
    out = date + " " + clock;
    return 1;
}

int ParseDateTime(std::string_view text, int64_t* out)
{
    const int64_t fallback = DefaultParsedTime();
    *out = fallback;
    if (text.find('T') != std::string_view::npos) {
        auto field = [&text](size_t start, size_t length, int otherwise) {
            return text.size() >= start + length ? LeadingInt(text.substr(start, length)) : otherwise;
        };
        std::tm tm {};
        tm.tm_year = field(0, 4, 1971) - 1900;
        tm.tm_mon = field(5, 2, 1) - 1;
        tm.tm_mday = field(8, 2, 1);
        tm.tm_hour = field(11, 2, 0);
        tm.tm_min = field(14, 2, 0);
        tm.tm_sec = field(17, 2, 0);
        tm.tm_isdst = -1;
        const std::time_t value = std::mktime(&tm);
        if (value >= 0 && value <= MAX_PARSED_TIME)
            *out = static_cast<int64_t>(value);
        return 1;
    }
    if (text.empty())
        return 1;
    size_t used = 0;
    const uint64_t value = HexTextToUInt64(text, text.size(), &used);
    if (used == text.size() && value <= static_cast<uint64_t>(INT64_MAX))
        *out = static_cast<int64_t>(value);
    return 1;
}

uint64_t HexTextToUInt64(std::string_view text, size_t count, size_t* used)
{
    if (count > text.size())
        count = text.size();
    uint64_t value = 0;
    size_t i = 0;
    for (; i < count; ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        value = value * 16 + digit;
    }
    if (used)
        *used = i;
    return value;
}

namespace {

bool MatchComposedText(std::string_view text, std::string_view pattern, bool caseSensitive, bool exact)
{
    if (exact)
        return FoldedCodePoints(text, !caseSensitive) == FoldedCodePoints(pattern, !caseSensitive);
    return WildcardMatch(text, pattern, caseSensitive);
}

} // namespace

bool MatchText(std::string_view text, std::string_view pattern, bool caseSensitive, bool exact)
{
    // "é" typed finds a name stored decomposed ("e" + U+0301, as macOS
    // writes names) as well as composed: above ASCII both sides compare in
    // their composed forms. An ASCII pattern compares as it stands, as the
    // search's byte scans do.
    if (!orbica::text::IsAscii(pattern) && !orbica::text::IsAscii(text))
        return MatchComposedText(orbica::text::ComposeCanonical(text), orbica::text::ComposeCanonical(pattern),
                                 caseSensitive, exact);
    return MatchComposedText(text, pattern, caseSensitive, exact);
}

bool WildcardMatch(std::string_view textBytes, std::string_view patternBytes, bool caseSensitive)
{
    const std::u32string text = orbica::text::Utf8ToCodePoints(textBytes);
    const WildcardPattern pattern = CompilePattern(orbica::text::Utf8ToCodePoints(patternBytes));
    const std::vector<WildcardToken>& tokens = pattern.tokens;

    // Greedy walk that, on a mismatch, goes back only to the last "*" and
    // lets it take one more character. Going back further never helps: what
    // came before the last "*" matched at its earliest place, and any later
    // place leaves less text to the rest. So each "*" position is tried once
    // per text position: O(text x pattern), no recursion.
    size_t t = 0;                 // next text character
    size_t p = 0;                 // next token
    size_t starToken = SIZE_MAX;  // the last "*" seen
    size_t starText = 0;          // where the text stood after it
    for (;;) {
        if (p == tokens.size())
            return true; // what is left of the text does not matter
        const WildcardToken& token = tokens[p];
        if (token.kind == WildcardToken::AnyRun) {
            starToken = p++;
            starText = t;
            continue;
        }
        if (t < text.size() && TokenMatches(pattern, token, text[t], caseSensitive)) {
            ++t;
            ++p;
            continue;
        }
        if (starToken == SIZE_MAX || starText >= text.size())
            return false;
        t = ++starText;
        p = starToken + 1;
    }
}

bool BuildMaskRegExp(const std::vector<std::string>& masks, orbica::RegExp* re)
{
    if (!re || masks.empty())
        return false;
    return orbica::CompileMasks(masks, *re);
}

bool NeedsCDATA(std::string_view text)
{
    return orbica::xml::TextNeedsCdata(text);
}

int GetFileExtensionLower(std::string_view path, std::string& ext)
{
    ext.clear();
    size_t start = 0;
    for (size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) {
            start = i;
            break;
        }
    }
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < start)
        return 1;
    ext = orbica::text::AsciiToLower(path.substr(dot + 1));
    return 1;
}

std::string GetLastPathComponent(std::string_view path)
{
    while (!path.empty() && IsSeparator(path.back()))
        path.remove_suffix(1);
    for (size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1]))
            return std::string(path.substr(i));
    }
    return std::string(path);
}

std::string JoinTexts(const std::vector<std::string>& texts, std::string_view separator)
{
    std::string joined;
    for (const std::string& text : texts) {
        if (&text != &texts.front())
            joined += separator;
        joined += text;
    }
    return joined;
}

std::string JoinWordArray(const std::vector<uint16_t>& ids, const char* separator, const char* format)
{
    const char* picture = (format && *format && IsSingleIntegerFormat(format)) ? format : "%d";
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0 && separator)
            out += separator;
        char text[64];
        const int length = std::snprintf(text, sizeof text, picture, static_cast<int>(ids[i]));
        if (length > 0)
            out.append(text, std::min<size_t>(static_cast<size_t>(length), sizeof text - 1));
    }
    return out;
}

int ParseLeadingNumber(std::string_view text)
{
    size_t i = 0;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value <= INT_MAX)
            value = value * 10 + (text[i] - '0');
    }
    if (i == 0)
        return -1;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}
