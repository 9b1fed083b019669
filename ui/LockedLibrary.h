// The open library with its LibraryLock held for the guard's life.
//
// The user-interface thread reaches the library's document and storage only
// through one of these (CLibraryController::LockLibrary), so it never reads
// them half-way through a worker's change. The lock is recursive: a handler
// may take a second guard while it holds one. Hold a guard for one handler,
// never while waiting for a worker that needs the lock.
#pragma once

#include "catalogue/LibraryLock.h"
#include "catalogue/library/CLibraryFile.h"

#include <mutex>

namespace orbica::shell {

class LockedLibrary {
public:
    LockedLibrary(library::CLibraryFile& library, LibraryLock& lock) : m_library(&library), m_guard(lock) {}

    library::CLibraryFile* operator->() const { return m_library; }
    library::CLibraryFile& operator*() const { return *m_library; }
    library::CLibraryFile* get() const { return m_library; }

private:
    library::CLibraryFile* m_library;     // the controller's library, never null
    std::unique_lock<LibraryLock> m_guard; // held from construction to destruction
};

} // namespace orbica::shell
