/*
 * Builds the functions through which the files pane reads and writes named XML streams of one
 * library file. Both hold only the pointer and look at the library's state on each call, so a
 * library that opens, closes or turns read-only later is noticed.
 */
#include "panes/files/LibraryContentStreams.h"

#include "catalogue/StorageHelpers.h"

namespace orbica::panes {

FilesPaneLogic::StreamLoader MakeContentLoader(library::CLibraryFile* library)
{
    return [library](const std::string& streamName, CCatalogXmlDoc& into) -> Error {
        if (!library || !library->IsOpen())
            return Error(ErrorCode::NotFound, "no library is open");
        storage::Storage root = library->GetStorage();
        // Asked before loading, so that a missing stream comes back as NotFound and not as
        // whatever the loader reports.
        if (!root.hasElement(streamName))
            return Error(ErrorCode::NotFound, "the library has no stream " + streamName);
        bool created = false;
        Error error = library::CLibraryFile::LoadFromStorage(streamName, root, into, &created, false);
        // Loading may succeed and still leave no root; as Corrupt it spares callers a test of
        // their own, since success means a root.
        if (!error && !into.GetRoot())
            error = Error(ErrorCode::Corrupt, "the stream " + streamName + " holds no document");
        return error;
    };
}

FilesPaneLogic::StreamSaver MakeContentSaver(library::CLibraryFile* library)
{
    return [library](const std::string& streamName, const CCatalogXmlDoc& doc) -> Error {
        if (!library || !library->IsOpen() || !doc.GetDocument())
            return Error(ErrorCode::NotFound, "no library is open");
        if (library->IsReadOnly())
            return Error(ErrorCode::AccessDenied, "the library is open read-only");
        if (!WriteXmlToStorageStream(*doc.GetDocument(), streamName, library->GetCompoundFile()))
            return Error(ErrorCode::IoError, "the content stream " + streamName + " could not be written");
        return {};
    };
}

} // namespace orbica::panes
