// Stand-in CD/DVD drives for trying the program without a drive: when the
// environment variable ORBICA_STAND_IN_DRIVES is set, its entries
// "MODEL.json" or "MODEL.json=FOLDER", separated by ";", become fake drives
// that answer as the disc model says (the models of tests/data/drives); a
// data disc's files are the FOLDER given (the first one given serves all).
#pragma once

#include <string>

namespace orbica::drives {
class CCDDriveManager;
}

namespace orbica::shell {

inline constexpr const char* STAND_IN_DRIVES_VARIABLE = "ORBICA_STAND_IN_DRIVES";

// Adds the drives the variable names; false (with *problem) when it is set
// but a model cannot be read. Nothing happens when it is not set.
bool AddStandInDrives(drives::CCDDriveManager& manager, const char* value, std::string* problem);

} // namespace orbica::shell
