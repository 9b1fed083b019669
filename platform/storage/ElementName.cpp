#include "platform/storage/ElementName.h"

#include "platform/storage/StorageTypes.h"

namespace orbica::storage {

bool ElementName::FromUtf8(const std::string& utf8, std::u16string& out)
{
    out.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        uint32_t codePoint = 0;
        size_t length = 0;
        if (lead < 0x80) {
            codePoint = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            codePoint = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            codePoint = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            codePoint = lead & 0x07;
            length = 4;
        } else {
            return false;
        }
        if (length > utf8.size() - i)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static constexpr uint32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < SMALLEST[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(codePoint));
        }
        i += length;
    }
    return true;
}

std::string ElementName::ToUtf8(const std::u16string& utf16)
{
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        uint32_t codePoint = utf16[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            codePoint = 0xFFFD;
        }
        if (codePoint < 0x80) {
            out.push_back(static_cast<char>(codePoint));
        } else if (codePoint < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
    }
    return out;
}

char16_t ElementName::UpperUnit(char16_t unit)
{
    if (unit >= u'a' && unit <= u'z')
        return static_cast<char16_t>(unit - 0x20);
    if (unit < 0xE0)
        return unit;
    if (unit <= 0xFE)
        return unit == 0xF7 ? unit : static_cast<char16_t>(unit - 0x20); // Latin-1, not the division sign
    if (unit == 0xFF)
        return 0x178;
    if (unit >= 0x100 && unit <= 0x17F) { // Latin Extended-A: mostly upper/lower pairs
        const bool pairEvenOdd = (unit <= 0x137) || (unit >= 0x14A && unit <= 0x177);
        const bool pairOddEven = (unit >= 0x139 && unit <= 0x148) || (unit >= 0x179 && unit <= 0x17E);
        if (pairEvenOdd && (unit & 1) && unit != 0x131)
            return static_cast<char16_t>(unit - 1);
        if (pairOddEven && !(unit & 1))
            return static_cast<char16_t>(unit - 1);
        return unit;
    }
    if (unit >= 0x3B1 && unit <= 0x3C9 && unit != 0x3C2) // Greek small letters
        return static_cast<char16_t>(unit - 0x20);
    if (unit == 0x3C2) // final sigma
        return 0x3A3;
    if (unit >= 0x430 && unit <= 0x44F) // Cyrillic
        return static_cast<char16_t>(unit - 0x20);
    if (unit >= 0x450 && unit <= 0x45F)
        return static_cast<char16_t>(unit - 0x50);
    if (unit >= 0xFF41 && unit <= 0xFF5A) // full-width Latin
        return static_cast<char16_t>(unit - 0x20);
    return unit;
}

std::u16string ElementName::Upper(const std::u16string& name)
{
    std::u16string upper = name;
    for (char16_t& unit : upper)
        unit = UpperUnit(unit);
    return upper;
}

bool ElementName::IsValidNewName(const std::u16string& name)
{
    if (name.empty() || name.size() > MAX_ELEMENT_NAME_UNITS)
        return false;
    for (char16_t unit : name) {
        if (unit == 0 || unit == u'/' || unit == u'\\' || unit == u':' || unit == u'!')
            return false;
    }
    return true;
}

} // namespace orbica::storage
