// Language ids are Windows LCIDs without a sort id; ICU maps them to locale
// ids and names those in English.
#include "platform/peversion/LanguageNames.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cstdio>

namespace orbica::peversion {

namespace {

constexpr uint16_t PRIMARY_LANGUAGE_MASK = 0x03FF;
constexpr int32_t MAX_LOCALE_ID = 157; // ULOC_FULLNAME_CAPACITY
constexpr int32_t MAX_NAME_UNITS = 256;

std::string ToUtf8(const UChar* text, int32_t length)
{
    char buffer[MAX_NAME_UNITS * 3 + 1];
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(buffer, sizeof(buffer), &written, text, length, &status);
    if (U_FAILURE(status))
        return {};
    return std::string(buffer, size_t(written));
}

} // namespace

std::string LanguageName(uint16_t languageId)
{
    if ((languageId & PRIMARY_LANGUAGE_MASK) == 0)
        return "Language Neutral";
    char locale[MAX_LOCALE_ID + 1] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t localeLength = uloc_getLocaleForLCID(languageId, locale, MAX_LOCALE_ID, &status);
    if (U_SUCCESS(status) && localeLength > 0 && status != U_USING_DEFAULT_WARNING) {
        UChar name[MAX_NAME_UNITS];
        status = U_ZERO_ERROR;
        const int32_t nameLength = uloc_getDisplayName(locale, "en", name, MAX_NAME_UNITS, &status);
        if (U_SUCCESS(status) && nameLength > 0 && nameLength < MAX_NAME_UNITS) {
            std::string text = ToUtf8(name, nameLength);
            if (!text.empty())
                return text;
        }
    }
    char fallback[40];
    std::snprintf(fallback, sizeof(fallback), "Unknown language (0x%04X)", languageId);
    return fallback;
}

} // namespace orbica::peversion
