// The hits of a search as lines of text, one per hit, in the order given:
//
//   category position \t entry number \t field index \t "archive" or "-" \t text [\t archive path]
//
// The position is "/" for the library's top level, the entry number "-" for
// category hits. orbica-tool search prints these, and so does the search
// benchmark, so that both pay the same for a hit.
#pragma once

#include "reports/search/SearchHit.h"

#include <cstdio>
#include <vector>

// Writes the lines to out in large blocks; false when writing failed.
bool WriteSearchHitLines(const std::vector<SearchHit>& hits, std::FILE* out);
