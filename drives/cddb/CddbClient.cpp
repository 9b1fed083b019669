#include "drives/cddb/CddbClient.h"

#include "drives/cddb/XmcdParser.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

#include <charconv>
#include <sstream>

namespace orbica::drives {

namespace {

// Words of a CDDB command joined with "+", each query-encoded.
std::string EncodeWords(const std::string& text)
{
    std::string out;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (!out.empty())
            out += '+';
        out += net::EncodeQueryValue(word);
    }
    return out;
}

bool ValidCode(int code) { return code >= 100 && code <= 599; }

} // namespace

CddbClient::CddbClient(CddbClientSettings settings) : m_settings(std::move(settings)) {}

bool CddbClient::Command(const std::string& command, CddbReply* reply, Error* error)
{
    *reply = CddbReply {};
    net::HttpUrl url;
    if (!net::ParseHttpUrl(m_settings.server, &url, error))
        return false;
    net::HttpOptions options;
    options.timeoutMs = m_settings.timeoutMs;
    options.maxResponseBytes = m_settings.maxAnswerBytes;
    options.userAgent = m_settings.program + "/" + m_settings.version;
    options.cancel = m_settings.cancel;
    if (!m_settings.proxy.empty()) {
        net::HttpUrl proxy;
        if (!net::ParseHttpUrl(m_settings.proxy, &proxy, error))
            return false;
        options.proxy = proxy;
    }
    url.target += url.target.find('?') == std::string::npos ? '?' : '&';
    url.target += "cmd=" + EncodeWords(command) + "&hello=" +
                  EncodeWords(m_settings.user + " " + m_settings.host + " " + m_settings.program + " " +
                              m_settings.version) +
                  "&proto=" + std::to_string(m_settings.protocol);

    net::HttpResponse response;
    const bool received = m_settings.httpGet ? m_settings.httpGet(url, options, &response, error)
                                             : net::HttpGet(url, options, &response, error);
    if (!received)
        return false;
    if (response.status != 200) {
        *error = Error(ErrorCode::IoError, "the CDDB server answered HTTP " + std::to_string(response.status) + " " +
                                               response.reason);
        return false;
    }
    const std::string text = m_settings.protocol >= 6 ? text::SanitizeUtf8(response.body)
                                                      : text::ToUtf8(response.body, "ISO-8859-1");
    std::string_view rest = text;
    bool first = true, ended = false;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first) {
            reply->status = std::string(line);
            auto [stop, fault] = std::from_chars(line.data(), line.data() + std::min<size_t>(3, line.size()), reply->code);
            if (fault != std::errc() || stop != line.data() + 3 || !ValidCode(reply->code) ||
                (line.size() > 3 && line[3] != ' ')) {
                *error = Error(ErrorCode::Corrupt, "the CDDB answer does not start with a status code");
                return false;
            }
            first = false;
            if ((reply->code / 10) % 10 != 1) // a single-line answer
                return true;
            continue;
        }
        if (line == ".") {
            ended = true;
            break;
        }
        reply->lines.emplace_back(line);
    }
    if (first) {
        *error = Error(ErrorCode::Truncated, "the CDDB server sent an empty answer");
        return false;
    }
    if (!ended) {
        *error = Error(ErrorCode::Truncated, "the CDDB answer was cut before its closing \".\" line");
        return false;
    }
    return true;
}

bool ParseCddbMatch(std::string_view line, CddbMatch* match)
{
    const size_t first = line.find(' ');
    if (first == std::string_view::npos || first == 0)
        return false;
    const size_t second = line.find(' ', first + 1);
    match->category = std::string(line.substr(0, first));
    match->discId = std::string(line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                                          : second - first - 1));
    match->title = second == std::string_view::npos ? std::string() : std::string(line.substr(second + 1));
    return !match->discId.empty();
}

bool ParseCddbSite(std::string_view line, CddbSite* site)
{
    std::istringstream fields{std::string(line)};
    std::string protocol, port;
    if (!(fields >> site->host >> protocol >> port >> site->path >> site->latitude >> site->longitude))
        return false;
    if (protocol != "http")
        return false;
    auto [end, fault] = std::from_chars(port.data(), port.data() + port.size(), site->port);
    if (fault != std::errc() || end != port.data() + port.size() || site->port <= 0 || site->port > 65535)
        return false;
    std::getline(fields >> std::ws, site->description);
    return true;
}

bool CddbClient::Query(const std::string& discId, int trackCount, const std::vector<int>& frameOffsets,
                       int discSeconds, std::vector<CddbMatch>* matches, CddbReply* reply, Error* error)
{
    matches->clear();
    std::string command = "cddb query " + discId + " " + std::to_string(trackCount);
    for (int offset : frameOffsets)
        command += " " + std::to_string(offset);
    command += " " + std::to_string(discSeconds);
    if (!Command(command, reply, error))
        return false;
    CddbMatch match;
    switch (reply->code) {
    case 200: // one exact match on the status line
        // "200 category discid title"; a bare "200" has no match to read.
        if (reply->status.size() <= 4 || !ParseCddbMatch(std::string_view(reply->status).substr(4), &match)) {
            *error = Error(ErrorCode::Corrupt, "the CDDB match line is malformed");
            return false;
        }
        matches->push_back(match);
        return true;
    case 210: // several exact matches
    case 211: // close matches
        for (const std::string& line : reply->lines) {
            if (!ParseCddbMatch(line, &match)) {
                *error = Error(ErrorCode::Corrupt, "a CDDB match line is malformed");
                return false;
            }
            matches->push_back(match);
        }
        return true;
    case 202: // no match
        return true;
    default:
        *error = Error(ErrorCode::IoError, "the CDDB server refused the query: " + reply->status);
        return false;
    }
}

bool CddbClient::Read(const std::string& category, const std::string& discId, CddbDiscRecord* record,
                      CddbReply* reply, Error* error)
{
    if (!Command("cddb read " + category + " " + discId, reply, error))
        return false;
    if (reply->code != 210) {
        *error = Error(ErrorCode::IoError, "the CDDB server refused the read: " + reply->status);
        return false;
    }
    std::string text;
    for (const std::string& line : reply->lines)
        text += line + "\n";
    if (!ParseXmcd(text, record, error))
        return false;
    record->category = category;
    return true;
}

bool CddbClient::Sites(std::vector<CddbSite>* sites, CddbReply* reply, Error* error)
{
    sites->clear();
    if (!Command("sites", reply, error))
        return false;
    if (reply->code != 210) {
        *error = Error(ErrorCode::IoError, "the CDDB server has no site list: " + reply->status);
        return false;
    }
    for (const std::string& line : reply->lines) {
        CddbSite site;
        if (ParseCddbSite(line, &site))
            sites->push_back(site);
    }
    return true;
}

} // namespace orbica::drives
