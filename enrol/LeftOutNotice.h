// What a scan wrote without its contents, in words for the end of an
// enrolment (the tool's standard error; the dialog uses its language texts
// of the same meaning).
#pragma once

#include "enrol/ScanSettings.h"

#include <string>
#include <vector>

namespace orbica::enrol {

// One sentence per kind of folder left without contents, and one for the
// files that could not be opened; none when everything was read.
std::vector<std::string> DescribeLeftOutFolders(const ScanProgress& progress);

} // namespace orbica::enrol
