// The two library transfers, run on a worker thread over a job:
//
//  - ExportCategoryToLibrary writes the job's category (or, for the empty
//    path, the whole library) of the open library into a new library file.
//    The file is written under a temporary name beside the target and
//    renamed over it only when complete, so a failed or cancelled export
//    leaves no partial file and an existing file stays as it was. The whole
//    library is written with the catalogue as it stands in memory.
//  - ImportLibraryFile merges another library file into the open library.
//    Nothing of the open library changes unless the whole import succeeds:
//    the merge works on a copy of the catalogue, the entries' streams are
//    staged under fresh names, and both are put in place and saved at the
//    end.
//
// Both refuse a file that is the open library itself (same device and
// inode), end with the job's status (Succeeded, Failed, or Cancelled when
// the user stopped it) and notify the job's observer a last time. The open
// library's lock (when given) is held only while its catalogue is read at
// the start and replaced at the end, never while a question waits for the
// user.
#pragma once

#include "catalogue/LibraryLock.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/transfer/LibraryTransferJob.h"

#include <functional>

namespace orbica::transfer {

struct TransferHooks {
    // Called before each stream copy (see StreamStaging::beforeCopy).
    std::function<Error()> beforeCopy;
};

bool ExportCategoryToLibrary(LibraryTransferJob& job, library::CLibraryFile& open, LibraryLock* lock = nullptr,
                             const TransferHooks& hooks = {});

bool ImportLibraryFile(LibraryTransferJob& job, library::CLibraryFile& open, LibraryLock* lock = nullptr,
                       const TransferHooks& hooks = {});

// The number of entries below node at any depth.
int CountEntries(const pugi::xml_node& node);

} // namespace orbica::transfer
