// "http://user:password@host:port/path?query" taken apart. Only the http
// scheme is known; user and password are percent-decoded.
#pragma once

#include "platform/core/Error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orbica::net {

struct HttpUrl {
    std::string host;
    uint16_t port = 80;
    std::string target = "/";  // path and query, starting with "/"
    std::string user;
    std::string password;

    bool hasCredentials() const { return !user.empty() || !password.empty(); }
    // "host:port" ("[::1]:8080"), without the port when it is 80: the Host header.
    std::string hostAndPort() const;
    // "http://host:port/target", without credentials (safe to show and log).
    std::string withoutCredentials() const;
};

bool ParseHttpUrl(std::string_view text, HttpUrl* url, Error* error);

// Percent-encodes a query value (CDDB joins words with "+").
std::string EncodeQueryValue(std::string_view text);

} // namespace orbica::net
