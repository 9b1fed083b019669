#include "platform/net/TcpConnection.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orbica::net {

namespace {

int MillisecondsLeft(TcpConnection::Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TcpConnection::Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// The longest single wait while a cancel flag is watched.
constexpr int CANCEL_POLL_MS = 100;

} // namespace

TcpConnection::~TcpConnection()
{
    Close();
}

void TcpConnection::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool TcpConnection::WaitFor(short events, Error* error)
{
    for (;;) {
        if (m_cancel && m_cancel->load()) {
            *error = Error(ErrorCode::Cancelled, m_peer + ": cancelled");
            return false;
        }
        pollfd watch {m_fd, events, 0};
        const int left = MillisecondsLeft(m_deadline);
        const int slice = m_cancel ? std::min(left, CANCEL_POLL_MS) : left;
        const int ready = left > 0 ? ::poll(&watch, 1, slice) : 0;
        if (ready > 0)
            return true;
        if ((ready < 0 && errno == EINTR) || (ready == 0 && slice < left))
            continue;
        *error = ready == 0 ? Error(ErrorCode::IoError, m_peer + ": no answer in time (timed out)")
                            : Error::FromErrno(errno, "poll " + m_peer);
        return false;
    }
}

bool TcpConnection::Connect(const std::string& host, uint16_t port, Clock::time_point deadline, Error* error)
{
    Close();
    m_deadline = deadline;
    m_peer = host + ":" + std::to_string(port);
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const int looked = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses);
    if (looked != 0) {
        *error = Error(ErrorCode::NotFound, host + ": " + ::gai_strerror(looked));
        return false;
    }
    Error last(ErrorCode::NotFound, m_peer + ": no address");
    for (addrinfo* address = addresses; address; address = address->ai_next) {
        m_fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (m_fd < 0) {
            last = Error::FromErrno(errno, "socket");
            continue;
        }
        if (::connect(m_fd, address->ai_addr, address->ai_addrlen) == 0) {
            ::freeaddrinfo(addresses);
            return true;
        }
        if (errno == EINPROGRESS && WaitFor(POLLOUT, &last)) {
            int fault = 0;
            socklen_t length = sizeof fault;
            ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &fault, &length);
            if (fault == 0) {
                ::freeaddrinfo(addresses);
                return true;
            }
            last = Error::FromErrno(fault, "connect " + m_peer);
        } else if (errno != EINPROGRESS) {
            last = Error::FromErrno(errno, "connect " + m_peer);
        }
        Close();
    }
    ::freeaddrinfo(addresses);
    *error = last;
    return false;
}

bool TcpConnection::SendAll(std::string_view bytes, Error* error)
{
    while (!bytes.empty()) {
        if (!WaitFor(POLLOUT, error))
            return false;
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            *error = Error::FromErrno(errno, "send to " + m_peer);
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

long TcpConnection::Receive(char* buffer, size_t capacity, Error* error)
{
    for (;;) {
        if (!WaitFor(POLLIN, error))
            return -1;
        const ssize_t got = ::recv(m_fd, buffer, capacity, 0);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno == EINTR || errno == EAGAIN)
            continue;
        *error = Error::FromErrno(errno, "receive from " + m_peer);
        return -1;
    }
}

} // namespace orbica::net
