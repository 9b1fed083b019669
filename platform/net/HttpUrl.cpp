#include "platform/net/HttpUrl.h"

#include "platform/core/HexDigit.h"

#include <charconv>

namespace orbica::net {

namespace {

bool PercentDecode(std::string_view text, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        if (text.size() - i < 3)
            return false;
        const int high = HexDigitValue(text[i + 1]);
        const int low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        *out += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return true;
}

} // namespace

std::string HttpUrl::withoutCredentials() const
{
    return "http://" + hostAndPort() + target;
}

std::string HttpUrl::hostAndPort() const
{
    const std::string name = host.find(':') == std::string::npos ? host : "[" + host + "]";
    return port == 80 ? name : name + ":" + std::to_string(port);
}

bool ParseHttpUrl(std::string_view text, HttpUrl* url, Error* error)
{
    *url = HttpUrl {};
    constexpr std::string_view SCHEME = "http://";
    if (text.size() < SCHEME.size() || text.substr(0, SCHEME.size()) != SCHEME) {
        *error = Error(ErrorCode::InvalidArgument, "only http:// addresses are supported");
        return false;
    }
    text.remove_prefix(SCHEME.size());
    const size_t slash = text.find_first_of("/?");
    std::string_view authority = text.substr(0, slash);
    if (slash != std::string_view::npos) {
        url->target = std::string(text.substr(slash));
        if (url->target[0] == '?')
            url->target.insert(0, "/");
    }
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view credentials = authority.substr(0, at);
        const size_t colon = credentials.find(':');
        if (!PercentDecode(credentials.substr(0, colon), &url->user) ||
            (colon != std::string_view::npos && !PercentDecode(credentials.substr(colon + 1), &url->password))) {
            *error = Error(ErrorCode::InvalidArgument, "bad percent escape in the user name or password");
            return false;
        }
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') { // [IPv6 address]:port
        const size_t close = authority.find(']');
        if (close == std::string_view::npos || (close + 1 < authority.size() && authority[close + 1] != ':')) {
            *error = Error(ErrorCode::InvalidArgument, "a bracketed address must end with \"]\"");
            return false;
        }
        host = authority.substr(1, close - 1);
        hasPort = close + 1 < authority.size();
        if (hasPort)
            port = authority.substr(close + 2);
    } else if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        hasPort = true;
    }
    if (hasPort) {
        unsigned value = 0;
        auto [end, fault] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (fault != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
            *error = Error(ErrorCode::InvalidArgument, "the port must be a number from 1 to 65535");
            return false;
        }
        url->port = static_cast<uint16_t>(value);
    }
    authority = host;
    if (authority.empty()) {
        *error = Error(ErrorCode::InvalidArgument, "the address names no host");
        return false;
    }
    url->host = std::string(authority);
    return true;
}

std::string EncodeQueryValue(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

} // namespace orbica::net
