// A small HTTP/1.0 client: one GET per connection, optionally through a
// proxy (absolute URI in the request line, Basic authorization when the
// proxy address carries a user). The answer is bounded in size and the whole
// exchange in time; an answer shorter than its Content-Length is an error.
#pragma once

#include "platform/net/HttpUrl.h"

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

namespace orbica::net {

struct HttpOptions {
    std::optional<HttpUrl> proxy;
    int timeoutMs = 15000;               // for the whole exchange
    size_t maxResponseBytes = 1 << 20;   // headers and body together
    std::string userAgent = "Orbica";
    const std::atomic<bool>* cancel = nullptr; // set: the exchange ends soon with Cancelled
};

struct HttpResponse {
    int status = 0;
    std::string reason;
    std::vector<std::pair<std::string, std::string>> headers; // names as sent
    std::string body;

    // The first header of that name (case-insensitive), or nullptr.
    const std::string* header(std::string_view name) const;
};

// False with error for a failed connection, a time-out, a malformed, cut or
// oversized answer. Any HTTP status is a successful exchange: callers judge it.
bool HttpGet(const HttpUrl& url, const HttpOptions& options, HttpResponse* response, Error* error);

// The whole answer as received (status line, headers, body) into *response;
// false with error for a malformed answer or one shorter than its
// Content-Length. HttpGet ends with this.
bool ParseHttpAnswer(std::string_view answer, HttpResponse* response, Error* error);

} // namespace orbica::net
