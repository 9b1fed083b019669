// The short-name table of the catalogue documents.
#include "catalogue/CatalogShortNames.h"

const char* const CatalogShortNames[CatalogShortNamesCount] = {
    "a",  "b",  "c",  "d",  "e",  "f",  "g",  "h",  "i",  "j",  "k",  "l",  "m",  "n",
    "o",  "p",  "q",  "r",  "s",  "t",  "u",  "v",  "w",  "x",  "y",  "z",  // 0..25
    "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9",                   // 26..34
    "b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9",             // 35..44
    "c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9",             // 45..54
    "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9",             // 55..64
    "e0", "e1", "e2", "e3",                                                 // 65..68
};

std::string_view CatalogShortName(int index)
{
    if (index < 0 || index >= CatalogShortNamesCount)
        return {};
    return CatalogShortNames[index];
}
