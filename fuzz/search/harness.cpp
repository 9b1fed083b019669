// Feeds a stored stream to the search as a worker would: the stream check,
// then the content handler over the document or over each listing record
// (a 32-bit length and that many bytes of XML). A content document that the
// quick reader reads to its end must give the full parse's hits.
#include "platform/core/ByteCursor.h"
#include "platform/xml/SaxReader.h"
#include "reports/search/CSearchContentHandler.h"
#include "reports/search/ContentDocumentScanner.h"
#include "reports/search/SearchCriteria.h"
#include "reports/search/SearchMatcher.h"

#include <atomic>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool archive = data[0] & 1;
    SearchCriteria criteria;
    criteria.caseSensitive = data[0] & 2;
    criteria.dateFilter = data[0] & 4;
    criteria.sizeFilter = data[0] & 8;
    criteria.dateFrom = 0;
    criteria.dateTo = 0x7FFFFFFF;
    criteria.minimumKb = 1;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t newline = rest.find('\n');
    criteria.text = std::string(rest.substr(0, newline == std::string_view::npos ? 0 : newline));
    const std::string_view bytes = newline == std::string_view::npos ? rest : rest.substr(newline + 1);

    SearchMatcher matcher(criteria.text, criteria.caseSensitive, false);
    ElementFieldMap map;
    if (archive)
        BuildArchiveFieldMap(&map);
    else
        BuildContentFieldMap(SEARCH_IN_ALL, &map);
    ElementNameSet names = archive ? ArchiveNameSet(&map) : ContentNameSet(&map);
    std::atomic<int> stop{0};
    std::vector<SearchHit> hits;
    CSearchContentHandler handler(&criteria, &matcher, &stop);
    handler.SetNames(&names, archive);
    handler.SetHitList(&hits);
    handler.SetHitLimit(1000);
    if (!archive) {
        if (!matcher.MayMatchInDocument(bytes))
            return 0;
        std::vector<size_t> places;
        const bool placed = matcher.LiteralPlaces(bytes, &places);
        if (ScanContentDocument(bytes, handler, placed ? &places : nullptr) != ScanResult::Complete)
            return 0;
        std::vector<SearchHit> fullHits;
        CSearchContentHandler full(&criteria, &matcher, &stop);
        full.SetNames(&names, archive);
        full.SetHitList(&fullHits);
        full.SetHitLimit(1000);
        if (orbica::xml::ParseSax(bytes, full) || fullHits.size() != hits.size())
            std::abort();
        for (size_t i = 0; i < hits.size(); ++i)
            if (fullHits[i].text != hits[i].text || fullHits[i].field != hits[i].field)
                std::abort();
        return 0;
    }
    if (!matcher.MayMatchInListings(bytes))
        return 0;
    size_t position = 0;
    while (bytes.size() - position >= 4) {
        const uint64_t length = orbica::LoadU32LE(reinterpret_cast<const uint8_t*>(bytes.data() + position));
        const size_t start = position + 4;
        const size_t end = length > bytes.size() - start ? bytes.size() : start + static_cast<size_t>(length);
        hits.clear();
        (void)orbica::xml::ParseSax(bytes.substr(start, end - start), handler);
        if (end >= bytes.size())
            break;
        position = end;
    }
    return 0;
}
