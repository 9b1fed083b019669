// Fuzz harness of the CDDB answer readers: the xmcd record parser and the
// parsers of match and site lines. A parsed record respects its caps.
#include "drives/cddb/CddbClient.h"
#include "drives/cddb/XmcdParser.h"
#include "fuzz/common/Require.h"


using namespace orbica;
using namespace orbica::drives;

using orbica::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CddbDiscRecord record;
    Error error;
    if (ParseXmcd(text, &record, &error)) {
        Require(!record.discIds.empty());
        Require(record.trackTitles.size() <= MAX_XMCD_TRACKS);
        Require(record.trackExtendedData.size() <= MAX_XMCD_TRACKS);
        Require(record.trackOffsets.size() <= MAX_XMCD_TRACKS);
        Require(record.extendedData.size() <= MAX_XMCD_VALUE);
    } else {
        Require(!error.message.empty());
    }
    for (std::string_view rest = text; !rest.empty();) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        CddbMatch match;
        if (ParseCddbMatch(line, &match))
            Require(!match.discId.empty());
        CddbSite site;
        if (ParseCddbSite(line, &site))
            Require(site.port > 0 && site.port <= 65535);
    }
    return 0;
}
