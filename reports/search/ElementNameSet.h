// The element names of one kind of document the workers parse: content
// documents (the catalogue's short names) or archive listings. Five names
// have roles of their own (name, date, size, folder, file); the map gives
// the other elements whose text is matched their field id (the element's
// index in its name table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

// Element name -> field id. Views point into a static name table.
using ElementFieldMap = std::unordered_map<std::string_view, uint8_t>;

struct ElementNameSet {
    const char* const* names = nullptr;  // the name table
    size_t nameCount = 0;
    int nameIndex = -1;                  // the element that holds an item's name
    int dateIndex = -1;                  // its last-write time (hexadecimal seconds)
    int sizeIndex = -1;                  // its size in bytes (decimal)
    int folderIndex = -1;                // a folder element
    int fileIndex = -1;                  // a file element
    const ElementFieldMap* map = nullptr; // other matched elements

    std::string_view Name(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < nameCount ? std::string_view(names[index])
                                                                     : std::string_view();
    }
};

// Element names have one or two letters: compared in line, without a
// library call (the readers compare one for every element they meet).
inline bool SameElementName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The content map of the search-in bits (SearchCriteria.h): which elements of
// a content document are matched besides the names.
void BuildContentFieldMap(uint16_t searchInBits, ElementFieldMap* map);
// The archive map: the archive comment, member names and member comments.
void BuildArchiveFieldMap(ElementFieldMap* map);

// The two sets over maps that outlive them.
ElementNameSet ContentNameSet(const ElementFieldMap* map);
ElementNameSet ArchiveNameSet(const ElementFieldMap* map);
