/*
 * Wraps the plain stream functions so that each call locks the controller's library first. The
 * library is fetched anew per call, so the functions follow whichever one is open.
 */
#include "panes/files/LockedContentStreams.h"

#include "panes/files/LibraryContentStreams.h"
#include "ui/CLibraryController.h"

namespace orbica::panes {

FilesPaneLogic::StreamLoader MakeLockedContentLoader(shell::CLibraryController* controller)
{
    return [controller](const std::string& streamName, CCatalogXmlDoc& into) {
        // This local holds the lock until the load has returned.
        shell::LockedLibrary library = controller->LockLibrary();
        return MakeContentLoader(library.get())(streamName, into);
    };
}

FilesPaneLogic::StreamSaver MakeLockedContentSaver(shell::CLibraryController* controller)
{
    return [controller](const std::string& streamName, const CCatalogXmlDoc& doc) {
        shell::LockedLibrary library = controller->LockLibrary();
        return MakeContentSaver(library.get())(streamName, doc);
    };
}

} // namespace orbica::panes
