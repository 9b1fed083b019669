#include "platform/net/HostLookup.h"

#include <netdb.h>
#include <sys/socket.h>

namespace orbica::net {

bool HostResolves(const std::string& host)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &addresses) != 0)
        return false;
    ::freeaddrinfo(addresses);
    return true;
}

} // namespace orbica::net
