// How the property pages show and read prices and years: in the user's
// number form (decimal point and digit grouping of the locale) on the page,
// in the C form ("1234.50") in the library document, so that a library
// reads the same in every locale.
#pragma once

#include "platform/core/Error.h"

#include <string>
#include <string_view>

namespace orbica::panes {

struct NumberLocale {
    std::string decimalPoint = ".";
    std::string groupSeparator = ","; // empty when the locale groups no digits

    // The C locale's form: "." and ",".
    static NumberLocale C() { return {}; }
    // The LC_NUMERIC form of the named locale ("" for the environment's).
    // A locale that names "." and no grouping (the C locale) reads "," as
    // the grouping, as English does. False when the locale is not installed.
    static bool FromLocaleName(const std::string& name, NumberLocale* out);
};

// A stored price shown on the page: a C-form number gets the locale's
// decimal point ("12.50" -> "12,50" in a German locale); anything else is
// shown as stored (trimmed), so nothing the library holds is lost.
std::string PriceForDisplay(std::string_view stored, const NumberLocale& locale);

// A price typed on the page, read in the user's form: blanks around it,
// an optional "-", digits grouped by the locale's separator (every group
// after the first of exactly three digits), then optionally the decimal
// point and digits. *out = the C form ("1.234,50" -> "1234.50" in German,
// "1,234.50" -> "1234.50" in English). The empty text gives the empty text.
// InvalidArgument with a message for anything else: in a locale whose
// decimal point is ",", "12,50" is 12.50 and "12.50" is refused, never 1250.
Error ParsePrice(std::string_view typed, const NumberLocale& locale, std::string* out);

// A stored year shown on the page: empty when its value is 0 ("0", or a
// text that does not begin with a number), else the trimmed text.
std::string YearForDisplay(std::string_view stored);

// A typed year: blanks around it, then 1 to 4 digits of a year from 1 to
// 9999 (digit grouping is refused: "1.999" is no year). The empty text gives
// the empty text. *out = the digits without leading zeros.
Error ParseYear(std::string_view typed, std::string* out);

// Blanks, tabs and line ends removed at both ends.
std::string_view TrimBlanks(std::string_view text);

} // namespace orbica::panes
