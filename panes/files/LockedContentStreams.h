// The files pane's stream access to the open library of the controller:
// each load and save takes the library's lock, since the pane calls them
// whenever the user opens another folder.
#pragma once

#include "panes/files/FilesPaneLogic.h"

namespace orbica::shell {
class CLibraryController;
}

namespace orbica::panes {

// As MakeContentLoader and MakeContentSaver of one library file, each call
// under controller's lock. controller must outlive the functions.
FilesPaneLogic::StreamLoader MakeLockedContentLoader(shell::CLibraryController* controller);
FilesPaneLogic::StreamSaver MakeLockedContentSaver(shell::CLibraryController* controller);

} // namespace orbica::panes
