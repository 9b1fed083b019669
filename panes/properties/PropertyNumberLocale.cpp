/*
 * Converts prices and years between their stored text and what the user reads and types. Stored
 * prices use "." and no grouping; ParsePrice turns typed text into that form and PriceForDisplay
 * puts in the decimal point of a NumberLocale, which FromLocaleName fills from the system's locale
 * data. Both parsers clear their output first, take blank input as an empty value and return an
 * Error for text they reject.
 */
#include "panes/properties/PropertyNumberLocale.h"

#include "catalogue/library/LibraryTotals.h"

#include <langinfo.h>
#include <locale.h>

namespace orbica::panes {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text)
{
    for (char c : text)
        if (!IsDigit(c))
            return false;
    // Empty text is refused, which is how callers reject a missing digit group or a bare decimal
    // point.
    return !text.empty();
}

Error NotAPrice(std::string_view typed, const NumberLocale& locale)
{
    // With "," for groups and "." for decimals the example reads 1,234.50.
    std::string example = "1" + locale.groupSeparator + "234" + locale.decimalPoint + "50";
    return Error(ErrorCode::InvalidArgument,
                 "\"" + std::string(typed) + "\" is not a price; type it like " + example);
}

// The integer digits, checked for the locale's grouping.
bool ReadGroupedDigits(std::string_view text, const NumberLocale& locale, std::string* digits)
{
    digits->clear();
    // Grouping is optional: text without a separator may have any number of digits.
    if (locale.groupSeparator.empty() || text.find(locale.groupSeparator) == std::string_view::npos) {
        if (!AllDigits(text))
            return false;
        *digits = text;
        return true;
    }
    size_t start = 0;
    bool first = true;
    while (true) {
        const size_t end = text.find(locale.groupSeparator, start);
        const std::string_view group = text.substr(start, end == std::string_view::npos ? end : end - start);
        // The first group has one to three digits and later ones exactly three: "1,234,567"
        // passes, "12,34" and ",123" fail. A failure can leave earlier groups in digits.
        if (!AllDigits(group) || group.size() > 3 || (!first && group.size() != 3))
            return false;
        *digits += group;
        first = false;
        if (end == std::string_view::npos)
            return true;
        start = end + locale.groupSeparator.size();
    }
}

} // namespace

std::string_view TrimBlanks(std::string_view text)
{
    const char* blanks = " \t\r\n";
    const size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos)
        return {};
    // The result is a view into the caller's text, so it lives no longer than that text.
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

bool NumberLocale::FromLocaleName(const std::string& name, NumberLocale* out)
{
    NumberLocale result;
    // This makes a separate locale object and leaves the process's own locale unchanged. An
    // unknown name returns false with *out untouched.
    locale_t handle = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(0));
    if (!handle)
        return false;
    const char* point = nl_langinfo_l(RADIXCHAR, handle);
    const char* group = nl_langinfo_l(THOUSEP, handle);
    if (point && *point)
        result.decimalPoint = point;
    result.groupSeparator = group ? group : "";
    // A separator equal to the decimal point would make "1,234" ambiguous, so grouping is dropped.
    if (result.groupSeparator == result.decimalPoint)
        result.groupSeparator.clear();
    // A locale with "." and no grouping still accepts commas, as in "1,234.50".
    if (result.groupSeparator.empty() && result.decimalPoint == ".")
        result.groupSeparator = ",";
    // Only now, as point and group belong to the locale; both have been copied into result.
    freelocale(handle);
    *out = result;
    return true;
}

std::string PriceForDisplay(std::string_view stored, const NumberLocale& locale)
{
    const std::string_view text = TrimBlanks(stored);
    std::string_view number = text;
    if (!number.empty() && number.front() == '-')
        number.remove_prefix(1);
    const size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
    // Text that is no plain number is shown as stored, only trimmed. Empty text leaves here too,
    // which the front() call below relies on.
    if (!AllDigits(whole) || (point != std::string_view::npos && !AllDigits(fraction)))
        return std::string(text);
    std::string shown = text.front() == '-' ? "-" : "";
    shown += whole;
    // No grouping is added: with a decimal comma "-1234.5" becomes "-1234,5".
    if (point != std::string_view::npos)
        shown += locale.decimalPoint + std::string(fraction);
    return shown;
}

Error ParsePrice(std::string_view typed, const NumberLocale& locale, std::string* out)
{
    out->clear();
    std::string_view text = TrimBlanks(typed);
    if (text.empty())
        return {};
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const size_t point = text.find(locale.decimalPoint);
    const std::string_view whole = text.substr(0, point);
    std::string_view fraction;
    if (point != std::string_view::npos) {
        fraction = text.substr(point + locale.decimalPoint.size());
        // A decimal point needs digits after it, so "12." is rejected.
        if (!AllDigits(fraction))
            return NotAPrice(typed, locale);
    }
    std::string digits;
    // A lone "-" has neither part, so it goes on to ReadGroupedDigits and fails there.
    if (whole.empty() && !fraction.empty())
        digits = "0"; // ",50"
    else if (!ReadGroupedDigits(whole, locale, &digits))
        return NotAPrice(typed, locale);
    *out = (negative ? "-" : "") + digits;
    // With "." for groups and "," for decimals, "1.234,50" ends up as "1234.50".
    if (!fraction.empty())
        *out += "." + std::string(fraction);
    return {};
}

std::string YearForDisplay(std::string_view stored)
{
    const std::string_view text = TrimBlanks(stored);
    // A stored year that reads as 0 means none and shows as empty text.
    return library::ParseCInteger(text) == 0 ? std::string() : std::string(text);
}

Error ParseYear(std::string_view typed, std::string* out)
{
    out->clear();
    const std::string_view text = TrimBlanks(typed);
    if (text.empty())
        return {};
    // The digit and length tests come first, so the number parsed has at most four digits and no
    // sign; "0" is then refused as well.
    if (!AllDigits(text) || text.size() > 4 || library::ParseCInteger(text) == 0)
        return Error(ErrorCode::InvalidArgument,
                     "\"" + std::string(typed) + "\" is not a year; type one from 1 to 9999, such as 1999");
    *out = std::to_string(library::ParseCInteger(text));
    return {};
}

} // namespace orbica::panes
