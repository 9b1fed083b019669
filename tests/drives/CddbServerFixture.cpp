/*
 * Answers HTTP requests on a loopback socket from a background thread, one connection at a time.
 * The constructor listens before it starts the thread, so clients may connect as soon as the
 * object exists. The thread reads a request up to the end of its headers, logs it under the mutex,
 * then sends what the handler returns. The destructor sets the stop flag and joins the thread
 * before it closes the listener that the thread polls.
 */
#include "CddbServerFixture.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orbica::drives::test {

CddbServerFixture::CddbServerFixture(Handler handler) : m_handler(std::move(handler))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back for url().
    address.sin_port = 0;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 8);
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread(&CddbServerFixture::Serve, this);
}

CddbServerFixture::~CddbServerFixture()
{
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

std::vector<std::string> CddbServerFixture::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::string CddbServerFixture::HttpAnswer(const std::string& body, int status)
{
    return "HTTP/1.0 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
           "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

void CddbServerFixture::Serve()
{
    while (!m_stop) {
        pollfd watch {m_listener, POLLIN, 0};
        // The 50 ms limit brings the loop back to the stop flag when no client connects.
        if (::poll(&watch, 1, 50) <= 0)
            continue;
        const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            continue;
        std::string request;
        char chunk[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd in {peer, POLLIN, 0};
            if (::poll(&in, 1, 2000) <= 0)
                break;
            const ssize_t got = ::recv(peer, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            request.append(chunk, static_cast<size_t>(got));
        }
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        const CannedAnswer answer = m_handler(request);
        // Slept in 10 ms steps so that the destructor need not sit out a long delay.
        for (int waited = 0; waited < answer.delayMs && !m_stop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        size_t sent = 0;
        while (sent < answer.bytes.size()) {
            // MSG_NOSIGNAL turns a client that has hung up into an error return; a SIGPIPE would
            // end the whole test process.
            const ssize_t n = ::send(peer, answer.bytes.data() + sent, answer.bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        for (int waited = 0; waited < answer.holdOpenMs && !m_stop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::close(peer);
    }
}

} // namespace orbica::drives::test
