// A TCP connection with a deadline: connect, send and receive each wait at
// most until the deadline given at connection time, so a silent peer can
// never hang the caller. A cancel flag, when set, ends a wait within a
// tenth of a second, so a caller that gives up need not wait for the peer.
#pragma once

#include "platform/core/Error.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbica::net {

class TcpConnection {
public:
    using Clock = std::chrono::steady_clock;

    TcpConnection() = default;
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Resolves host and connects to the first address that answers.
    bool Connect(const std::string& host, uint16_t port, Clock::time_point deadline, Error* error);
    bool SendAll(std::string_view bytes, Error* error);
    // Up to capacity bytes; 0 at the end of the stream; -1 on error or time-out.
    long Receive(char* buffer, size_t capacity, Error* error);
    void Close();
    // Polled during every wait; the wait fails with Cancelled once it is set.
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

private:
    bool WaitFor(short events, Error* error);

    int m_fd = -1;
    Clock::time_point m_deadline;
    const std::atomic<bool>* m_cancel = nullptr;
    std::string m_peer;
};

} // namespace orbica::net
