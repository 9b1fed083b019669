#include "reports/search/OpenLibraryForSearch.h"

#include "catalogue/library/CLibraryFile.h"
#include "reports/search/CCatalogSearch.h"

#include <algorithm>

orbica::Error OpenLibraryForSearch(const std::string& path, const SearchCriteria& criteria,
                                   orbica::library::CLibraryFile* library, std::unique_ptr<StreamPrecheck>* precheck)
{
    bool readOnly = false;
    bool created = false;
    // A search of one category reads only its entries' streams.
    const bool wholeLibrary = criteria.scope.empty();
    orbica::Error error =
        library->OpenLibrary(path, &readOnly, &created, [&](const orbica::storage::Storage& root) {
            // One processor stays with the catalogue, which the workers wait for.
            const int threads = std::max(1, CCatalogSearch::WorkerCount() - 1);
            if (wholeLibrary)
                *precheck = std::make_unique<StreamPrecheck>(root, criteria, threads);
        });
    if (error)
        precheck->reset(); // its reads fail on the closed file: they end at once
    return error;
}
