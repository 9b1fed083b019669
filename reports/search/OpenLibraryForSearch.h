// Opening a library file for one search of it alone (orbica-tool search and
// its benchmark): the streams are prechecked for the criteria's literal
// (StreamPrecheck.h) from the moment the compound file's directory is read,
// while the catalogue is parsed and walked.
#pragma once

#include "platform/core/Error.h"
#include "reports/search/SearchCriteria.h"
#include "reports/search/StreamPrecheck.h"

#include <memory>
#include <string>

namespace orbica::library {
class CLibraryFile;
}

// Opens path into library as CLibraryFile::OpenLibrary does, with *precheck
// started on its streams (a thread for each processor but one) when the
// criteria's scope is the whole library (else *precheck stays null). Give
// the precheck to the search (SetPrecheck) and keep it until the search
// ends; nothing may change the library meanwhile.
orbica::Error OpenLibraryForSearch(const std::string& path, const SearchCriteria& criteria,
                                   orbica::library::CLibraryFile* library, std::unique_ptr<StreamPrecheck>* precheck);
