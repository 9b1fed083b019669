// Fuzzing of what the CDDB server sends back. The first byte picks the
// command (low seven bits modulo 3: query, read, sites) and the protocol
// level (top bit: 5, Latin-1; else 6, UTF-8);
// the rest is the whole HTTP answer, handed to the client in place of the
// network so the status line, headers, Content-Length, the CDDB reply and the
// command's own reading of it all see hostile bytes.
#include "drives/cddb/CddbClient.h"
#include "drives/cddb/XmcdParser.h"
#include "fuzz/common/Require.h"


using namespace orbica;
using namespace orbica::drives;

using orbica::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);

    net::HttpResponse response;
    Error error;
    if (!net::ParseHttpAnswer(answer, &response, &error))
        Require(!error.message.empty());

    CddbClientSettings settings;
    settings.server = "http://cddb.invalid/~cddb/cddb.cgi";
    settings.protocol = (pick & 0x80) ? 5 : 6;
    settings.httpGet = [answer](const net::HttpUrl&, const net::HttpOptions&, net::HttpResponse* out, Error* fault) {
        return net::ParseHttpAnswer(answer, out, fault);
    };
    CddbClient client(settings);
    CddbReply reply;
    error = Error();
    switch ((pick & 0x7F) % 3) {
    case 0: {
        std::vector<CddbMatch> matches;
        if (client.Query("020aa801", 2, {150, 20000}, 600, &matches, &reply, &error)) {
            for (const CddbMatch& match : matches)
                Require(!match.discId.empty());
        } else {
            Require(!error.message.empty());
        }
        break;
    }
    case 1: {
        CddbDiscRecord record;
        if (client.Read("rock", "020aa801", &record, &reply, &error))
            Require(!record.discIds.empty() && record.trackTitles.size() <= MAX_XMCD_TRACKS);
        else
            Require(!error.message.empty());
        break;
    }
    default: {
        std::vector<CddbSite> sites;
        if (client.Sites(&sites, &reply, &error)) {
            for (const CddbSite& site : sites)
                Require(site.port > 0 && site.port <= 65535);
        } else {
            Require(!error.message.empty());
        }
        break;
    }
    }
    return 0;
}
