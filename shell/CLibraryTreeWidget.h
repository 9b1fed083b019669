// The library tree of the left bar is the browsing panes' CTreeLogicalVols;
// this name stays for the code that still uses it.
#pragma once

#include "panes/library/CTreeLogicalVols.h"

namespace orbica::shell {

using CLibraryTreeWidget = panes::CTreeLogicalVols;

} // namespace orbica::shell
