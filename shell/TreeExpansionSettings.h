// Which branches of the library tree were open when the program ended, kept
// in the settings for the library that was open then:
//
//   "LibraryTree" / "Library"       the library's path
//   "LibraryTree/Expanded" / "Path" one per open branch, its category
//                                   numbers joined by "-" ("2-3")
#pragma once

#include "catalogue/library/LibraryStreamNames.h"

#include <string>
#include <vector>

namespace orbica {
class CSettingsStore;
}

namespace orbica::shell {

void SaveTreeExpansion(CSettingsStore& settings, const std::string& libraryPath,
                       const std::vector<library::CategoryPath>& expanded);
// The branches stored for libraryPath; none when another library was stored.
std::vector<library::CategoryPath> LoadTreeExpansion(const CSettingsStore& settings, const std::string& libraryPath);

} // namespace orbica::shell
