#include "catalogue/TextHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

// Central European time with summer time, so that local-time handling shows;
// the rule is spelled out, so no zone files are needed.
class HelpersLocalTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }
    static int64_t Utc(int year, int month, int day, int hour, int minute, int second)
    {
        std::tm tm {};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        return static_cast<int64_t>(timegm(&tm));
    }
};

SystemTime Time(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second)
{
    SystemTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

} // namespace

TEST(HelpersNumbers, ThousandsAndSizes)
{
    const std::pair<int64_t, const char*> grouped[] = {
        {0, "0"}, {123, "123"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-123, "-123"}, {-1234, "-1,234"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    std::string out = "stale";
    for (const auto& [value, expected] : grouped) {
        FormatWithThousands(value, out);
        EXPECT_EQ(out, expected);
    }

    struct SizeCase {
        bool audio;
        uint64_t value;
        const char* expected;
    };
    const SizeCase sizes[] = {
        {true, 74, "0:00"},       {true, 4500, "1:00"},      {true, 405000, "90:00"},  {true, 4574, "1:00"},
        {false, 0, "1 KB"},       {false, 1024, "1 KB"},     {false, 1025, "1 KB"},    {false, 1536, "1 KB"},
        {false, 2047, "1 KB"},    {false, 2048, "2 KB"},     {false, 1048576, "1,024 KB"},
        {false, 5'000'000'000'000ull, "4,882,812,500 KB"}, // sizes beyond 32 bits
    };
    for (const SizeCase& c : sizes) {
        EXPECT_EQ(FormatLengthOrSize(c.audio, c.value, out), 1);
        EXPECT_EQ(out, c.expected) << c.value;
    }
}

TEST(HelpersDates, PicturesAndDefaultForm)
{
    const SystemTime time = Time(2003, 12, 5, 14, 7, 9);
    std::string out;
    EXPECT_EQ(FormatDateTime(time, false, out), 1);
    EXPECT_EQ(out, "2003-12-05T14:07:09");

    const std::tuple<const char*, const char*, const char*> pictures[] = {
        {"dddd, d MMMM yyyy", "h:mm tt", "Friday, 5 December 2003T2:07 PM"},
        {"ddd dd MMM yy", "hh 'h' mm", "Fri 05 Dec 03T02 h 07"},
        {"'it''s' d.M.y", "HH'' s", "it's 5.12.3T14' 9"},
        {"gg yyyy 'hh'", "t", "A.D. 2003 hhTP"},
    };
    for (const auto& [date, clock, expected] : pictures) {
        FormatDateTime(time, false, out, date, clock);
        EXPECT_EQ(out, expected);
    }
    FormatDateTime(Time(2000, 1, 1, 0, 5, 0), false, out, "dddd", "hh:mm tt");
    EXPECT_EQ(out, "SaturdayT12:05 AM");

    // The locale's own forms (the C locale in tests), the time without seconds.
    FormatDateTime(time, true, out);
    EXPECT_EQ(out, "12/05/03 14:07");
    FormatDateTime(time, true, out, "yyyy", nullptr);
    EXPECT_EQ(out, "2003 14:07");
}

TEST_F(HelpersLocalTime, ParseDateTimeForms)
{
    const int64_t fallback = Utc(1970, 12, 31, 23, 0, 0); // 1971-01-01 00:00 local
    const std::pair<const char*, int64_t> cases[] = {
        {"2003-12-05T14:07:09", Utc(2003, 12, 5, 13, 7, 9)},
        {"2003-07-01T12:00:00", Utc(2003, 7, 1, 10, 0, 0)},   // summer time
        {"2003-12-05T14:07", Utc(2003, 12, 5, 13, 7, 0)},
        {"2003T", Utc(2002, 12, 31, 23, 0, 0)},               // only the year is there
        {"2004-13-01T00:00:00", Utc(2004, 12, 31, 23, 0, 0)}, // month 13 is January next year
        {"1969-12-31T10:00:00", fallback},
        {"3001-06-01T00:00:00", fallback},
        {"3F9A2B10", 0x3F9A2B10},
        {"3f9a2b10", 0x3F9A2B10},
        {"3F9A2B1G", fallback},
        {"", fallback},
        {"FFFFFFFFFFFFFFFF", fallback},
    };
    for (const auto& [text, expected] : cases) {
        int64_t out = -12345;
        EXPECT_EQ(ParseDateTime(text, &out), 1);
        EXPECT_EQ(out, expected) << text;
    }

    // What FormatDateTime writes, ParseDateTime reads back.
    std::string text;
    FormatDateTime(SystemTimeFromSeconds(Utc(2010, 6, 15, 8, 30, 5), true), false, text);
    EXPECT_EQ(text, "2010-06-15T10:30:05");
    int64_t back = 0;
    ParseDateTime(text, &back);
    EXPECT_EQ(back, Utc(2010, 6, 15, 8, 30, 5));
}

TEST(HelpersNumbers, HexLeadingDigits)
{
    size_t used = 99;
    EXPECT_EQ(HexTextToUInt64("1aF", 3, &used), 0x1AFu);
    EXPECT_EQ(used, 3u);
    EXPECT_EQ(HexTextToUInt64("12g4", 4, &used), 0x12u);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(HexTextToUInt64("ffff", 2, &used), 0xFFu);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(HexTextToUInt64("ab", 10, &used), 0xABu); // count beyond the text
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(HexTextToUInt64("10000000000000001", 17), 1u); // modulo 2^64
    EXPECT_EQ(HexTextToUInt64("", 0), 0u);
}

TEST(HelpersText, MasksCdataPathsAndNumbers)
{
    orbica::RegExp re;
    EXPECT_FALSE(BuildMaskRegExp({}, &re));
    EXPECT_FALSE(BuildMaskRegExp({"*.mp3"}, nullptr));
    ASSERT_TRUE(BuildMaskRegExp({"*.mp3", "a?c*.txt", "readme.txt"}, &re));
    EXPECT_TRUE(re.Match("Song.MP3"));
    EXPECT_FALSE(re.Match("song.mp3.bak"));
    EXPECT_TRUE(re.Match("README.txt"));
    EXPECT_FALSE(BuildMaskRegExp({"(*.mp3"}, &re));

    EXPECT_TRUE(NeedsCDATA("Tom & Jerry"));
    EXPECT_TRUE(NeedsCDATA(">"));
    EXPECT_FALSE(NeedsCDATA("plain \"quoted\" 'text'"));

    const std::pair<const char*, const char*> extensions[] = {
        {"SONG.MP3", "mp3"}, {"README", ""}, {"a.tar.GZ", "gz"}, {"C:\\a.b\\readme", ""},
        {"/home/x.y/readme", ""}, {"name.", ""}, {".hidden", "hidden"}, {"x.\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},
    };
    std::string ext = "stale";
    for (const auto& [path, expected] : extensions) {
        EXPECT_EQ(GetFileExtensionLower(path, ext), 1);
        EXPECT_EQ(ext, expected) << path;
    }

    const std::pair<const char*, const char*> components[] = {
        {"C:\\music\\rock\\", "rock"}, {"C:\\music\\rock", "rock"}, {"C:\\", "C:"}, {"rock", "rock"},
        {"/home/x/", "x"}, {"/", ""}, {"", ""}, {"a\\\\\\", "a"},
    };
    for (const auto& [path, expected] : components)
        EXPECT_EQ(GetLastPathComponent(path), expected) << path;

    EXPECT_EQ(JoinWordArray({3, 1, 12}, "-", "%d"), "3-1-12");
    EXPECT_EQ(JoinWordArray({3, 1, 12}, "-", nullptr), "3-1-12");
    EXPECT_EQ(JoinWordArray({3, 1, 12}, nullptr, ""), "3112");
    EXPECT_EQ(JoinTexts({"a", "", "b"}, ", "), "a, , b");
    EXPECT_EQ(JoinTexts({}, ", "), "");
    EXPECT_EQ(JoinWordArray({10, 255}, ", ", "#%02X"), "#0A, #FF");
    EXPECT_EQ(JoinWordArray({65535}, "-", "%d%%"), "65535%");
    EXPECT_EQ(JoinWordArray({7, 8}, "-", "%s"), "7-8");      // not an integer format: "%d"
    EXPECT_EQ(JoinWordArray({7}, "-", "%d %d"), "7");
    EXPECT_EQ(JoinWordArray({}, "-", "%d"), "");

    const std::pair<const char*, int> numbers[] = {
        {"12 Monkeys", 12}, {"Abbey Road", -1}, {"007", 7}, {"", -1}, {" 5", -1},
        {"99999999999 Years", INT_MAX}, {"2147483647", INT_MAX}, {"-3", -1},
    };
    for (const auto& [text, expected] : numbers)
        EXPECT_EQ(ParseLeadingNumber(text), expected) << text;
}
