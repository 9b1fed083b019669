// The search as the benchmark times it: opens a library, searches it for
// TEXT found anywhere inside (as orbica-tool search does, with every other
// option at its default) and prints the hits as orbica-tool search prints
// them. A program of its own because orbica-tool loads the libraries of
// all its commands (the picture codec's Qt among them) before it starts,
// which is not the search's cost.
//
//   bench_search LIBRARY TEXT [LIMIT]
#include "catalogue/library/CLibraryFile.h"
#include "reports/search/CCatalogSearch.h"
#include "reports/search/OpenLibraryForSearch.h"
#include "reports/search/SearchHitLines.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: bench_search LIBRARY TEXT [LIMIT]\n");
        return 2;
    }
    SearchCriteria criteria;
    criteria.dateFrom = std::numeric_limits<int64_t>::min();
    criteria.dateTo = std::numeric_limits<int64_t>::max();
    criteria.text = FormCriteriaText(argv[2], false);
    orbica::library::CLibraryFile library;
    std::unique_ptr<StreamPrecheck> precheck;
    if (orbica::Error error = OpenLibraryForSearch(argv[1], criteria, &library, &precheck)) {
        std::fprintf(stderr, "%s\n", error.describe().c_str());
        return 1;
    }
    orbica::LibraryLock lock;
    CCatalogSearch search(criteria, nullptr, SearchLibrary{&library, &lock});
    search.SetPrecheck(precheck.get());
    search.KeepWorkersAtCallerPriority(); // no user interface to keep quick
    if (argc == 4)
        search.SetHitLimit(std::strtoull(argv[3], nullptr, 10));
    search.Start();
    search.DetachControllerThread(); // the hits are complete once the controller ended
    precheck.reset();
    const bool written = WriteSearchHitLines(search.GetHits(), stdout);
    // As orbica-tool search ends: what the process holds is left to the system.
    std::fflush(stderr);
    std::_Exit(written && search.GetUnreadableStreams().empty() ? 0 : 1);
}
