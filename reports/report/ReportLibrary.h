// The library a report reads, and the report's result codes.
#pragma once

#include "catalogue/LibraryLock.h"

#include <string>

namespace orbica::library {
class CLibraryFile;
}

namespace orbica::report {

// The open library, its lock and the token of its "orbica:" URLs. Every
// read of its document and storage holds the lock.
struct ReportLibrary {
    library::CLibraryFile* library = nullptr;
    LibraryLock* lock = nullptr;
    std::string token;
};

// How a report run ended (the codes the report window's done message carries).
enum ReportResult : int {
    REPORT_STOPPED = 0,        // asked to stop: nothing to show
    REPORT_NO_LEVEL = 2,       // none of category, file-structure, audio-details, summary chosen
    REPORT_NO_LIBRARY = 3,     // no library is open
    REPORT_FAILED = 6,         // the report XML, a stylesheet or a transformation failed
    REPORT_DONE = 7,           // the report is complete
};

} // namespace orbica::report
