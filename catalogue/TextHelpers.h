// Text, number, date and match helpers that every part of the program uses:
// number and size texts for lists and reports, the date texts of the
// catalogue and of reports, the wildcard match of the search, the file-type
// masks as one pattern, the CDATA test and small path and number helpers.
// None keeps state; all are safe on any thread. Texts are UTF-8.
//
// Paths: both "/" and "\" separate path components here (file-system paths
// and the paths stored in catalogues alike).
#pragma once

#include "platform/regexp/RegExp.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A calendar date and time of day, as the date formatting takes it.
struct SystemTime {
    uint16_t year = 1970;
    uint16_t month = 1;        // 1..12
    uint16_t dayOfWeek = 4;    // 0 Sunday .. 6 Saturday (ignored by the formatting, which computes it)
    uint16_t day = 1;          // 1..31
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// seconds since 1970-01-01 00:00:00 UTC as local time (local true) or UTC.
SystemTime SystemTimeFromSeconds(int64_t seconds, bool local);

// out = the decimal text of value with "," between groups of three digits
// (1234567 -> "1,234,567"); a negative value is "-" and its grouped digits.
void FormatWithThousands(int64_t value, std::string& out);

// Always 1. audioLength: value counts CD frames (75 a second), out = "m:ss"
// with the minutes not folded into hours (405000 -> "90:00"). Otherwise value
// counts bytes, out = kilobytes grouped as FormatWithThousands and " KB",
// where up to 1024 bytes (0 included) are "1 KB" and larger sizes are
// rounded down ("2047" -> "1 KB", 1048576 -> "1,024 KB").
int FormatLengthOrSize(bool audioLength, uint64_t value, std::string& out);

// The default pictures of the catalogue's sortable date form.
inline constexpr std::string_view DEFAULT_DATE_PICTURE = "yyyy'-'MM'-'dd";
inline constexpr std::string_view DEFAULT_TIME_PICTURE = "HH':'mm':'ss";

// Always 1. localeFormat false: out = date + "T" + time, from dateFormat and
// timeFormat or the defaults above when null ("2003-12-05T14:07:09").
// localeFormat true: out = date + " " + time, from the pictures when given,
// else from the locale's date format and its time format without seconds.
// Pictures: d dd ddd dddd (day, day names), M MM MMM MMMM (month, month
// names), y yy yyyy (year), gg (era, "A.D."); h hh H HH m mm s ss t tt in
// time pictures; text in single quotes is literal ('' is a quote); any
// other character stands for itself. A picture is formatted whole, however
// long the result.
int FormatDateTime(const SystemTime& time, bool localeFormat, std::string& out, const char* dateFormat = nullptr,
                   const char* timeFormat = nullptr);

// Always 1. *out (seconds since 1970 UTC) = the time text names:
//  - a text with "T": the fields yyyy-MM-ddTHH:mm:ss by position, each read
//    only when the text reaches its last character (else year 1971, month
//    and day 1, times 0), as local time normalised the way mktime does;
//  - otherwise a text made only of hexadecimal digits: that number of
//    seconds (the catalogue's time form);
//  - anything else, a "T" form before 1970 or after the year 3000, and a
//    hexadecimal number beyond the range of a signed 64-bit value:
//    1971-01-01 00:00:00 local time.
int ParseDateTime(std::string_view text, int64_t* out);

// The 64-bit value (modulo 2^64) of the leading hexadecimal digits among the
// first count characters of text; *used (when given) = the index of the
// first other character, or count when all were digits.
uint64_t HexTextToUInt64(std::string_view text, size_t count, size_t* used = nullptr);

// True when text matches pattern: equal texts (exact) or the wildcard match
// below. Unless caseSensitive, letters compare without regard to case,
// Unicode letters included, in the texts and in "[...]" sets alike.
bool MatchText(std::string_view text, std::string_view pattern, bool caseSensitive, bool exact);

// The wildcard match, character by character:
//  - the end of the pattern matches whatever text is left (a prefix match:
//    "ab" matches "abc", "*.mp3" matches "x.mp3.bak");
//  - "*" matches any run of characters, "?" any one character;
//  - "[...]" one character of a set of members and ranges "x-y" ("-" first
//    ranges from code 0); there is no negation and no escape. A set that
//    meets "]" or a "-" before "]" without having matched fails. A "[" never
//    closed by "]" stands for itself;
//  - any other character matches itself.
// Runs in time O(length of text x length of pattern) at worst.
bool WildcardMatch(std::string_view text, std::string_view pattern, bool caseSensitive = true);

// Compiles the masks (such as "*.mp3") into one case-insensitive pattern in
// re (see orbica::BuildMaskPattern). False for an empty list and for masks
// that do not make a valid pattern.
bool BuildMaskRegExp(const std::vector<std::string>& masks, orbica::RegExp* re);

// True when text holds "<", ">" or "&" (stored as a CDATA section).
bool NeedsCDATA(std::string_view text);

// Always 1. ext = the characters after the last "." of the last component of
// path, A-Z lower-cased; empty when that component has no ".".
int GetFileExtensionLower(std::string_view path, std::string& ext);

// The last component of path once trailing separators are removed:
// "C:\music\rock\" -> "rock", "C:\" -> "C:", "/home/x/" -> "x".
std::string GetLastPathComponent(std::string_view path);

// The ids as texts joined by separator (none when null). format holds one
// integer conversion ("%d", "%02X", ...; "%d" when null, empty, or anything
// else). An empty array gives an empty text.
std::string JoinWordArray(const std::vector<uint16_t>& ids, const char* separator, const char* format);
// The texts joined by separator.
std::string JoinTexts(const std::vector<std::string>& texts, std::string_view separator);

// The value of the leading decimal digits of text; -1 when there are none;
// runs beyond the range of int give INT_MAX.
int ParseLeadingNumber(std::string_view text);
