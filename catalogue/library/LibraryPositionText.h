// Places in the library written as text, the form orbica-tool takes and
// prints: a category is its numbers joined by "/" ("1/2"; "" or "/" for the
// root), an entry its category followed by ":" and its number ("1/2:3"; ":7"
// for entry 7 directly under the root).
#pragma once

#include "catalogue/library/LibraryStreamNames.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orbica::library {

// False for anything but numbers 1 to 65535 joined by single "/" (one
// leading or trailing "/" is allowed).
bool ParseCategoryPosition(std::string_view text, CategoryPath* path);
// False without ":" and an entry number from 1 to 65535.
bool ParseEntryPosition(std::string_view text, CategoryPath* path, uint16_t* n);

std::string FormatCategoryPosition(const CategoryPath& path);
std::string FormatEntryPosition(const CategoryPath& path, uint16_t n);

} // namespace orbica::library
