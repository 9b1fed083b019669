// File-type masks ("*.mp3", "a?c*.txt") as one regular expression.
//
// A mask list such as "*.mp3;*.jpg" names the files a type filter keeps. Each
// mask matches a whole name: "*" any run of characters, "?" one character,
// "." itself; every other character keeps its meaning in the pattern syntax
// of RegExp (so "[ab]*.txt" keeps its class). Names are compared without
// regard to case.
#pragma once

#include "platform/core/Error.h"
#include "platform/regexp/RegExp.h"

#include <string>
#include <string_view>
#include <vector>

namespace orbica {

// The masks of a list separated by ";", each trimmed of blanks;
// empty pieces are dropped.
std::vector<std::string> SplitMaskList(std::string_view list);

// One pattern for all masks: each mask becomes an alternative anchored at
// both ends of the name, e.g. "*.mp3", "a?c*.txt", "readme.txt" give
// "{.*\.mp3}$|^a.c{.*\.txt}$|^{readme\.txt}$". Empty for an empty list.
std::string BuildMaskPattern(const std::vector<std::string>& masks);

// Parses BuildMaskPattern(masks) case-insensitively into re. False (and re
// invalid) for an empty list or a pattern that does not parse.
bool CompileMasks(const std::vector<std::string>& masks, RegExp& re, Error* error = nullptr);

} // namespace orbica
