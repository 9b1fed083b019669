// The verbs of "orbica-tool browse" that live in files of their own.
#pragma once

#include "tools/orbica-tool/ToolCommand.h"

namespace orbica::tool {

// browse category LIBRARY POS [--sort COLUMN] [--descending]
int RunBrowseCategory(const Arguments& args);

} // namespace orbica::tool
