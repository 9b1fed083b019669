// Where the program's own resources (uiassets/, lang/) are found.
//
// Lookup rule, first match wins; a candidate counts only when it holds a
// "uiassets" folder:
//  1. the folder named by the environment variable ORBICA_RESOURCE_DIR;
//  2. the folder of the running executable (the build copies resources/ into
//     build/bin beside the programs);
//  3. "../share/orbica" relative to the executable's folder (installed).
#pragma once

#include <string>

namespace orbica {

// The resource folder without a trailing "/", or "" when none is found.
std::string FindResourceFolder();

// The folder of the running executable, without a trailing "/"; "" when the
// system does not tell.
std::string GetExecutableFolder();

} // namespace orbica
