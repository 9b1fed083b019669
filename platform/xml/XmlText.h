// Text rules shared by the XML writer and the DOM helpers.
#pragma once

#include <string>
#include <string_view>

namespace orbica::xml {

// True when the text holds any of "<", ">" and "&": such a text is stored as
// a CDATA section rather than as escaped text.
bool TextNeedsCdata(std::string_view text);

// True when the text is valid UTF-8 made of characters XML 1.0 allows.
bool IsValidXmlText(std::string_view text);

// The text with every character that XML 1.0 does not allow replaced by
// U+FFFD ("\xEF\xBF\xBD"), and one U+FFFD for each byte that starts no valid
// UTF-8 sequence ("\xE2\x82" gives two; orbica::text gives one for the pair).
std::string SanitizeXmlText(std::string_view text);

// A name XML can carry as an element or attribute name (a QName is accepted:
// letters, digits, ".", "-", "_", ":" and non-ASCII characters, not
// starting with a digit, ".", "-" or ":"). Checked by the writer.
bool IsValidXmlName(std::string_view name);

// Removes blanks, tabs, line ends, vertical tabs and form feeds at both ends.
std::string_view TrimXmlSpace(std::string_view text);

} // namespace orbica::xml
