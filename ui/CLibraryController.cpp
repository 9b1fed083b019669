/*
 * Keeps the open library, its two modified flags and its registered stream source in step. The
 * public operations take m_lock and then call the private "Locked" helpers, which expect it to be
 * held. Open, create and close save first unless told to discard, and return on the first error,
 * before the flags and the token are changed for the new state.
 */
#include "ui/CLibraryController.h"

#include "catalogue/library/LibraryStreamSource.h"

#include "platform/com/RunningObjectTable.h"

#include <mutex>

namespace orbica::shell {

CLibraryController::CLibraryController() = default;

// Only the registration is undone here; saving is the work of Close().
CLibraryController::~CLibraryController() { RevokeStreamSource(); }

Error CLibraryController::SaveFilesPaneLocked()
{
    if (m_filesPaneModified && m_filesPaneSaver) {
        if (!m_filesPaneSaver())
            return Error(ErrorCode::IoError, "the folder contents shown could not be saved");
        m_filesPaneModified = false;
        m_modified = true; // the pane's document waits in the storage for this save's commit
    }
    return {};
}

Error CLibraryController::SaveLocked()
{
    if (!m_library.IsOpen())
        return {};
    // Has to come before the test of m_modified: when only the pane has changes, this call turns
    // the flag from false to true, and without it the commit would be skipped.
    if (Error error = SaveFilesPaneLocked())
        return error;
    if (!m_modified)
        return {};
    // Tested after m_modified, so an unchanged read-only library can still be closed or replaced
    // without an error.
    if (m_library.IsReadOnly())
        return Error(ErrorCode::AccessDenied, m_library.GetPath() + " was opened read-only");
    if (Error error = m_library.Save())
        return error;
    m_modified = false;
    return {};
}

Error CLibraryController::Save()
{
    std::lock_guard guard(m_lock);
    return SaveLocked();
}

Error CLibraryController::SaveAs(const std::string& path)
{
    std::lock_guard guard(m_lock);
    if (!m_library.IsOpen())
        return Error(ErrorCode::InvalidArgument, "no library is open");
    // The files pane writes into the open file's storage, which keeps its
    // changes even when they cannot be committed there; the copy takes them.
    if (Error error = SaveFilesPaneLocked())
        return error;
    if (Error error = m_library.SaveAs(path))
        return error;
    m_modified = false;
    RegisterStreamSource(); // a new token for the new file
    return {};
}

Error CLibraryController::Open(const std::string& path, bool discardChanges)
{
    std::lock_guard guard(m_lock);
    if (!discardChanges) {
        if (Error error = SaveLocked())
            return error;
    }
    bool readOnly = true;
    bool created = false;
    if (Error error = m_library.OpenLibrary(path, &readOnly, &created))
        return error;
    // A catalogue newly made for a read-only file is not marked: the next SaveLocked() would fail
    // with AccessDenied and block every switch that keeps changes.
    m_modified = created && !readOnly;
    m_filesPaneModified = false;
    RegisterStreamSource();
    return {};
}

Error CLibraryController::CreateNew(const std::string& path, bool discardChanges)
{
    std::lock_guard guard(m_lock);
    if (!discardChanges) {
        if (Error error = SaveLocked())
            return error;
    }
    if (Error error = m_library.CreateLibrary(path))
        return error;
    m_modified = true; // shows "*" until the first save writes the catalogue
    m_filesPaneModified = false;
    RegisterStreamSource();
    return {};
}

CLibraryController::AutosaveResult CLibraryController::AutosaveTick(Error* error)
{
    // Never waits for the lock, so a tick during a worker's run returns at once and the flags stay
    // set for a later tick.
    std::unique_lock guard(m_lock, std::try_to_lock);
    if (!guard.owns_lock())
        return AutosaveResult::SkippedBusy;
    if (!m_library.IsOpen() || (!m_modified && !m_filesPaneModified))
        return AutosaveResult::NothingToSave;
    Error result = SaveLocked();
    if (error)
        *error = result;
    return result ? AutosaveResult::Failed : AutosaveResult::Saved;
}

Error CLibraryController::Close(bool discardChanges)
{
    std::lock_guard guard(m_lock);
    if (!discardChanges) {
        if (Error error = SaveLocked())
            return error;
    }
    // Revoked before the library closes, because the source was built on m_library and should not
    // be found once that is closed.
    RevokeStreamSource();
    m_library.Close();
    m_modified = false;
    m_filesPaneModified = false;
    return {};
}

void CLibraryController::RegisterStreamSource()
{
    // Only one token is kept, so the old one must be revoked before it is overwritten.
    RevokeStreamSource();
    m_streamToken = com::RunningObjectTable::Instance().Register(
        std::make_shared<library::LibraryStreamSource>(m_library, m_lock));
}

void CLibraryController::RevokeStreamSource()
{
    if (!m_streamToken.empty())
        com::RunningObjectTable::Instance().Revoke(m_streamToken);
    // An empty token means nothing is registered, so Close() followed by the destructor revokes
    // once.
    m_streamToken.clear();
}

} // namespace orbica::shell
