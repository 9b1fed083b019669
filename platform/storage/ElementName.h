// Element names: UTF-8 at the interface, UTF-16 in the file, ordered and
// compared the way the compound-file format does (shorter names first, then
// unit by unit after upper-casing).
#pragma once

#include <string>

namespace orbica::storage {

class ElementName {
public:
    // UTF-8 to UTF-16; false for invalid UTF-8.
    static bool FromUtf8(const std::string& utf8, std::u16string& out);
    // UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
    static std::string ToUtf8(const std::u16string& utf16);

    // The upper-case form used for comparing names (simple one-to-one
    // mappings of the Latin, Greek and Cyrillic letters).
    static char16_t UpperUnit(char16_t unit);
    static std::u16string Upper(const std::u16string& name);

    // The format's order: a sorts before b.
    static bool Less(const std::u16string& upperA, const std::u16string& upperB)
    {
        if (upperA.size() != upperB.size())
            return upperA.size() < upperB.size();
        return upperA < upperB;
    }

    // Whether name may be given to a new element: 1 to 31 units, none of
    // "/", "\", ":", "!" and no NUL.
    static bool IsValidNewName(const std::u16string& name);
};

struct ElementNameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const { return ElementName::Less(a, b); }
};

} // namespace orbica::storage
