#include "platform/net/HttpClient.h"

#include "platform/core/TrimBlanks.h"
#include "platform/net/Base64.h"
#include "platform/net/TcpConnection.h"

#include <charconv>
#include <strings.h>

namespace orbica::net {

namespace {

constexpr size_t RECEIVE_CHUNK = 16384;

// Where the body starts (after the blank line ending the headers), npos while
// the headers have not all arrived.
size_t BodyStart(std::string_view answer)
{
    const size_t crlf = answer.find("\r\n\r\n");
    if (crlf != std::string::npos)
        return crlf + 4;
    const size_t lf = answer.find("\n\n");
    return lf == std::string::npos ? std::string::npos : lf + 2;
}

// The Content-Length the headers announce, npos when none can be read. Only
// used to stop reading early; ParseHead checks the headers properly.
size_t AnnouncedLength(std::string_view head)
{
    for (size_t at = head.find('\n'); at != std::string_view::npos; at = head.find('\n', at + 1)) {
        const std::string_view line = head.substr(at + 1, 15);
        if (line.size() == 15 && ::strncasecmp(line.data(), "Content-Length:", 15) == 0) {
            std::string_view value = TrimBlanks(head.substr(at + 16, head.find('\n', at + 1) - at - 16));
            size_t length = 0;
            auto [end, fault] = std::from_chars(value.data(), value.data() + value.size(), length);
            return fault == std::errc() && end == value.data() + value.size() ? length : std::string::npos;
        }
    }
    return std::string::npos;
}

constexpr auto Trim = TrimBlanks;

bool ParseHead(std::string_view head, HttpResponse* response, Error* error)
{
    const size_t lineEnd = head.find('\n');
    const std::string_view statusLine = Trim(head.substr(0, lineEnd));
    // "HTTP/1.0 200 OK"
    if (statusLine.size() < 12 || statusLine.substr(0, 5) != "HTTP/" || statusLine[8] != ' ') {
        *error = Error(ErrorCode::Corrupt, "the server's answer is not HTTP");
        return false;
    }
    const std::string_view code = statusLine.substr(9, 3);
    auto [end, fault] = std::from_chars(code.data(), code.data() + code.size(), response->status);
    if (fault != std::errc() || end != code.data() + 3) {
        *error = Error(ErrorCode::Corrupt, "the server's status line has no status code");
        return false;
    }
    response->reason = std::string(Trim(statusLine.substr(12)));
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 1);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.empty())
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            *error = Error(ErrorCode::Corrupt, "a header line of the server's answer has no name");
            return false;
        }
        response->headers.emplace_back(std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
    }
    return true;
}

} // namespace

const std::string* HttpResponse::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0)
            return &value;
    }
    return nullptr;
}

bool HttpGet(const HttpUrl& url, const HttpOptions& options, HttpResponse* response, Error* error)
{
    *response = HttpResponse {};
    const auto deadline = TcpConnection::Clock::now() + std::chrono::milliseconds(options.timeoutMs);
    const HttpUrl& peer = options.proxy ? *options.proxy : url;

    std::string request = "GET ";
    request += options.proxy ? url.withoutCredentials() : url.target;
    request += " HTTP/1.0\r\nHost: " + url.hostAndPort() + "\r\n";
    request += "User-Agent: " + options.userAgent + "\r\nAccept: */*\r\n";
    if (options.proxy && options.proxy->hasCredentials())
        request += "Proxy-Authorization: Basic " + EncodeBase64(options.proxy->user + ":" + options.proxy->password) + "\r\n";
    if (!options.proxy && url.hasCredentials())
        request += "Authorization: Basic " + EncodeBase64(url.user + ":" + url.password) + "\r\n";
    request += "\r\n";

    TcpConnection connection;
    connection.SetCancelFlag(options.cancel);
    if (!connection.Connect(peer.host, peer.port, deadline, error) || !connection.SendAll(request, error))
        return false;

    std::string answer;
    char chunk[RECEIVE_CHUNK];
    for (;;) {
        const long got = connection.Receive(chunk, sizeof chunk, error);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (static_cast<size_t>(got) > options.maxResponseBytes - answer.size()) {
            *error = Error(ErrorCode::OutOfMemory, "the server's answer is larger than " +
                                                       std::to_string(options.maxResponseBytes) + " bytes");
            return false;
        }
        answer.append(chunk, static_cast<size_t>(got));
        // A server that keeps the connection open after the announced body
        // must not make us wait for the time-out.
        const size_t start = BodyStart(answer);
        if (start != std::string::npos) {
            const size_t announced = AnnouncedLength(std::string_view(answer).substr(0, start));
            if (announced != std::string::npos && answer.size() - start >= announced)
                break;
        }
    }

    return ParseHttpAnswer(answer, response, error);
}

bool ParseHttpAnswer(std::string_view answer, HttpResponse* response, Error* error)
{
    *response = HttpResponse {};
    const size_t bodyStart = BodyStart(answer);
    if (bodyStart == std::string::npos) {
        *error = Error(ErrorCode::Truncated, "the server's answer ends inside its headers");
        return false;
    }
    if (!ParseHead(answer.substr(0, bodyStart), response, error))
        return false;
    response->body = std::string(answer.substr(bodyStart));
    if (const std::string* length = response->header("Content-Length")) {
        size_t expected = 0;
        auto [end, fault] = std::from_chars(length->data(), length->data() + length->size(), expected);
        if (fault != std::errc() || end != length->data() + length->size()) {
            *error = Error(ErrorCode::Corrupt, "the server's Content-Length is not a number");
            return false;
        }
        if (response->body.size() < expected) {
            *error = Error(ErrorCode::Truncated, "the server's answer was cut: " + std::to_string(response->body.size()) +
                                                     " of " + std::to_string(expected) + " bytes arrived");
            return false;
        }
        response->body.resize(expected);
    }
    return true;
}

} // namespace orbica::net
