// Display names of Windows language ids, in the form the version API gives
// them: "English (United States)", "German (Germany)", "Language Neutral".
#pragma once

#include <cstdint>
#include <string>

namespace orbica::peversion {

// The English name of a language id (UTF-8). Primary language 0 is
// "Language Neutral"; an id that ICU does not know gives "Unknown language
// (0xNNNN)".
std::string LanguageName(uint16_t languageId);

} // namespace orbica::peversion
