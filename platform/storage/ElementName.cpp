#include "platform/storage/ElementName.h"

#include "platform/storage/StorageTypes.h"
#include "platform/text/Utf8.h"

namespace orbica::storage {

bool ElementName::FromUtf8(const std::string& utf8, std::u16string& out)
{
    out.clear();
    if (!text::IsValidUtf8(utf8))
        return false;
    out = text::Utf8ToUtf16(utf8);
    return true;
}

std::string ElementName::ToUtf8(const std::u16string& utf16)
{
    return text::Utf16ToUtf8(utf16);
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
