/*
 * Extracts the catalogue number or ISRC from a sub-channel answer and returns an empty string
 * unless the whole code is well formed. Both parsers first check length and valid bit together,
 * then every character.
 */
#include "drives/SubChannelCode.h"

namespace orbica::drives {

namespace {

constexpr size_t CODE_OFFSET = 9;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsUpperAlnum(uint8_t c) { return IsDigit(c) || (c >= 'A' && c <= 'Z'); }

bool Valid(const uint8_t* answer, size_t returned, size_t length)
{
    // The length test comes before answer[8] is read. A catalogue number needs 9 + 13 = 22 bytes,
    // an ISRC 21.
    return answer && returned >= CODE_OFFSET + length && (answer[8] & 0x80);
}

} // namespace

std::string ParseMediaCatalogNumber(const uint8_t* answer, size_t returned)
{
    constexpr size_t LENGTH = 13;
    if (!Valid(answer, returned, LENGTH))
        return {};
    bool allZero = true;
    for (size_t i = 0; i < LENGTH; ++i) {
        const uint8_t c = answer[CODE_OFFSET + i];
        if (!IsDigit(c))
            return {};
        allZero = allZero && c == '0';
    }
    // Thirteen zeros pass the digit test but stand for no number.
    if (allZero)
        return {};
    return std::string(reinterpret_cast<const char*>(answer + CODE_OFFSET), LENGTH);
}

std::string ParseIsrc(const uint8_t* answer, size_t returned)
{
    constexpr size_t LENGTH = 12;
    if (!Valid(answer, returned, LENGTH))
        return {};
    const uint8_t* code = answer + CODE_OFFSET;
    for (size_t i = 0; i < LENGTH; ++i) {
        // Positions 0-1 must be capital letters, 2-4 capital letters or digits, and 5-11 digits.
        const bool ok = i < 2 ? (code[i] >= 'A' && code[i] <= 'Z') : i < 5 ? IsUpperAlnum(code[i]) : IsDigit(code[i]);
        if (!ok)
            return {};
    }
    return std::string(reinterpret_cast<const char*>(code), LENGTH);
}

} // namespace orbica::drives
