// A CDDB client over HTTP (the cddb.cgi interface): hello, query, read and
// sites, through an optional proxy. Answers are bounded in size and time; a
// multi-line answer must end with its "." line or it counts as cut.
//
// The answer's first line is "CODE text". Codes whose second digit is 1
// (210, 211) are followed by lines up to a line holding a single ".".
// Protocol level 6 answers are UTF-8; lower levels are ISO-8859-1 and are
// converted.
#pragma once

#include "drives/cddb/CddbTypes.h"
#include "platform/core/Error.h"
#include "platform/net/HttpClient.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace orbica::drives {

// Deployment settings of the service.
constexpr const char* DEFAULT_CDDB_SERVER = "http://gnudb.gnudb.org/~cddb/cddb.cgi";
constexpr const char* DEFAULT_CDDB_WEB_SITE = "gnudb.org";
constexpr const char* CDDB_SITE_PATH = "/~cddb/cddb.cgi";

// How a command reaches the server: net::HttpGet, or an answer of the
// caller's own (a recorded exchange, the fuzz harness).
using CddbHttpGet =
    std::function<bool(const net::HttpUrl& url, const net::HttpOptions& options, net::HttpResponse* response, Error* error)>;

struct CddbClientSettings {
    std::string server = DEFAULT_CDDB_SERVER;  // http URL of cddb.cgi
    std::string proxy;                         // http://user:password@host:port, empty for none
    std::string user = "orbica";               // hello: user, host, program, version
    std::string host = "localhost";
    std::string program = "Orbica";
    std::string version = "0.1";
    int protocol = 6;
    int timeoutMs = 15000;
    size_t maxAnswerBytes = 512 * 1024;
    const std::atomic<bool>* cancel = nullptr; // set: a running command ends soon with Cancelled
    CddbHttpGet httpGet;                       // empty: net::HttpGet
};

struct CddbReply {
    int code = 0;
    std::string status;              // the first line, decoded
    std::vector<std::string> lines;  // the lines after it, without the "." line
};

class CddbClient {
public:
    explicit CddbClient(CddbClientSettings settings = {});

    // Sends one command ("cddb query ...", "sites"); false with error for a
    // network failure, a cut, oversized or malformed answer. A reply of any
    // code is a success: Query, Read and Sites judge it.
    bool Command(const std::string& command, CddbReply* reply, Error* error);

    // Matches of a disc; 202 (no match) gives none and true.
    bool Query(const std::string& discId, int trackCount, const std::vector<int>& frameOffsets, int discSeconds,
               std::vector<CddbMatch>* matches, CddbReply* reply, Error* error);
    bool Read(const std::string& category, const std::string& discId, CddbDiscRecord* record, CddbReply* reply,
              Error* error);
    // The http sites of the server's list.
    bool Sites(std::vector<CddbSite>* sites, CddbReply* reply, Error* error);

    const CddbClientSettings& settings() const { return m_settings; }

private:
    CddbClientSettings m_settings;
};

// "rock 020aa801 Artist / Title" into a match.
bool ParseCddbMatch(std::string_view line, CddbMatch* match);
// "host http 80 /~cddb/cddb.cgi N000.00 W000.00 description"; false for
// another protocol or a malformed line.
bool ParseCddbSite(std::string_view line, CddbSite* site);

} // namespace orbica::drives
