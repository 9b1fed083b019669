// Base64 (RFC 4648, with padding) for the Basic authorization header.
#pragma once

#include <string>
#include <string_view>

namespace orbica::net {

std::string EncodeBase64(std::string_view bytes);

} // namespace orbica::net
