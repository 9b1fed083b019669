// A content-document search handler for a pattern (case ignored, anywhere
// in a text, every field searched), its hits collected in hits: the set-up
// that the handler's tests and the quick reader's tests share.
#pragma once

#include "reports/search/CSearchContentHandler.h"
#include "reports/search/SearchCriteria.h"
#include "reports/search/SearchMatcher.h"

#include <atomic>
#include <string>
#include <vector>

namespace search_test {

struct ContentHandlerRig {
    explicit ContentHandlerRig(const std::string& pattern) : criteria(Criteria(pattern)), matcher(pattern, false, false)
    {
        BuildContentFieldMap(SEARCH_IN_ALL, &map);
        names = ContentNameSet(&map);
        handler.SetNames(&names, false);
        handler.SetHitList(&hits);
    }
    ContentHandlerRig(const ContentHandlerRig&) = delete;
    ContentHandlerRig& operator=(const ContentHandlerRig&) = delete;

    static SearchCriteria Criteria(const std::string& pattern)
    {
        SearchCriteria criteria;
        criteria.text = pattern;
        return criteria;
    }

    SearchCriteria criteria;
    SearchMatcher matcher;
    ElementFieldMap map;
    ElementNameSet names;
    std::atomic<int> stop{0};
    std::vector<SearchHit> hits;
    CSearchContentHandler handler{&criteria, &matcher, &stop};
};

} // namespace search_test
