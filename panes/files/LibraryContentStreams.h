// Reading and writing an entry's content documents in the open library
// file, as the files pane and the right view need them.
#pragma once

#include "panes/files/FilesPaneLogic.h"

#include "catalogue/library/CLibraryFile.h"

namespace orbica::panes {

// Loads a stream of library into a document: NotFound when no library is
// open or the stream does not exist, the parser's error when it does not
// parse. library must outlive the function.
FilesPaneLogic::StreamLoader MakeContentLoader(library::CLibraryFile* library);
// Writes a document into a stream of library, without a commit: the
// library's save commits it together with the catalogue and every other
// change that waits, so that no crash leaves the file with only a part of
// them (a deleted entry's streams gone while its catalogue still names it).
FilesPaneLogic::StreamSaver MakeContentSaver(library::CLibraryFile* library);

} // namespace orbica::panes
