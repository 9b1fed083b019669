// A CDDB server on 127.0.0.1 (port 0) for the client tests: each connection
// gets the answer the test's handler gives for the request it sent.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orbica::drives::test {

struct CannedAnswer {
    std::string bytes;     // the whole HTTP answer
    int delayMs = 0;       // wait before answering
    int holdOpenMs = 0;    // keep the connection open after answering
};

class CddbServerFixture {
public:
    using Handler = std::function<CannedAnswer(const std::string& request)>;

    explicit CddbServerFixture(Handler handler);
    ~CddbServerFixture();

    int port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/~cddb/cddb.cgi"; }
    std::vector<std::string> requests() const;

    // "HTTP/1.0 200 OK" with Content-Length and the CDDB text as body.
    static std::string HttpAnswer(const std::string& body, int status = 200);

private:
    void Serve();

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop {false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

} // namespace orbica::drives::test
