// What the main window does with the open library, without the window: open,
// create, save, autosave and close, with the modified flags and the rules
// that keep the user's work.
//
// Invariants:
//  1. The library switches only when the new file opened (CLibraryFile);
//     a failed open or create keeps the library that was open.
//  2. m_modified is cleared only by a save that succeeded; a failed save
//     keeps it, so the title keeps its "*" and the close asks. Content the
//     files pane wrote into the storage sets it: one commit takes it with
//     the catalogue, so the file never holds only one of them.
//  3. While a library is open its stream source is registered under
//     m_streamToken for the "orbica:" protocol; the token changes with the
//     library and is revoked when it closes.
//  4. Every read or change of the document or storage happens under m_lock:
//     the user-interface thread goes through LockLibrary(), a worker takes
//     lock() itself around each use of unguardedLibrary().
#pragma once

#include "ui/LockedLibrary.h"

#include "catalogue/LibraryLock.h"
#include "catalogue/library/CLibraryFile.h"
#include "platform/core/Error.h"

#include <functional>
#include <string>

namespace orbica::shell {

class CLibraryController {
public:
    CLibraryController();
    ~CLibraryController();

    // The open library with the lock held while the guard lives: how the
    // user-interface thread reads or changes the document and storage.
    LockedLibrary LockLibrary() { return LockedLibrary(m_library, m_lock); }
    // The library and its lock for an object that takes the lock itself
    // around every use (an enrolment run, the search).
    library::CLibraryFile& unguardedLibrary() { return m_library; }
    LibraryLock& lock() { return m_lock; }

    bool isOpen() const { return m_library.IsOpen(); }
    bool isReadOnly() const { return m_library.IsReadOnly(); }
    const std::string& path() const { return m_library.GetPath(); }
    const std::string& streamToken() const { return m_streamToken; }

    bool isModified() const { return m_modified; }
    bool isFilesPaneModified() const { return m_filesPaneModified; }
    void SetModified(bool modified) { m_modified = modified; }
    void SetFilesPaneModified(bool modified) { m_filesPaneModified = modified; }
    // Called to save the files pane's content document before the library:
    // it writes into the library's storage without a commit, and the save
    // commits it with the catalogue.
    void SetFilesPaneSaver(std::function<bool()> saver) { m_filesPaneSaver = std::move(saver); }

    // Saves the open library: the files pane first, then the catalogue and
    // a commit. Nothing to do (not modified, none open) is success.
    Error Save();

    // Saves the open library, the files pane first, to a new file at path,
    // which becomes the open library: the way to keep the work when its own
    // file cannot take it (replaced by another program, or on a full disk).
    Error SaveAs(const std::string& path);

    // Opens path in place of the open library. A modified library is saved
    // first; when that fails the open is refused (the caller asks the user
    // and may call again with discardChanges). *created: the library had no
    // catalogue yet (it is then marked modified).
    Error Open(const std::string& path, bool discardChanges = false);

    // Creates a new library at path in place of the open one, with the same
    // rule for unsaved changes. The new library is marked modified.
    Error CreateNew(const std::string& path, bool discardChanges = false);

    enum class AutosaveResult { NothingToSave, Saved, SkippedBusy, Failed };
    // One tick of the autosave timer: saves a modified library unless a
    // worker holds the lock.
    AutosaveResult AutosaveTick(Error* error = nullptr);

    // The close of the main window: saves when modified. A failure is
    // returned and nothing is dropped; the caller asks, then Close(true).
    Error Close(bool discardChanges = false);

private:
    Error SaveLocked();
    Error SaveFilesPaneLocked();
    void RegisterStreamSource();
    void RevokeStreamSource();

    library::CLibraryFile m_library;        // the open library (file and catalogue)
    LibraryLock m_lock;                     // guards m_library's document and storage
    bool m_modified = false;                // catalogue changed since the last save
    bool m_filesPaneModified = false;       // the files pane holds unsaved content
    std::function<bool()> m_filesPaneSaver; // saves the files pane's content document
    std::string m_streamToken;              // token of the "orbica:" stream source
};

} // namespace orbica::shell
