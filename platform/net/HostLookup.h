// Whether a host name resolves, for reachability checks.
#pragma once

#include <string>

namespace orbica::net {

bool HostResolves(const std::string& host);

} // namespace orbica::net
