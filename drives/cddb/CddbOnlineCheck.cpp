#include "drives/cddb/CddbOnlineCheck.h"

#include "drives/cddb/CddbClient.h"
#include "platform/net/HostLookup.h"
#include "platform/net/HttpUrl.h"

namespace orbica::drives {

CddbOnlineCheck::CddbOnlineCheck(Reachable reachable, FetchSites fetchSites, Listener listener, Timing timing)
    : m_reachable(std::move(reachable)), m_fetchSites(std::move(fetchSites)), m_listener(std::move(listener)),
      m_timing(timing)
{
}

namespace {

// The host whose name must resolve for server to be reached.
std::string HostToResolve(const CddbClientSettings& server)
{
    net::HttpUrl url;
    Error error;
    if (!ParseHttpUrl(server.proxy.empty() ? server.server : server.proxy, &url, &error))
        return {};
    return url.host;
}

} // namespace

CddbOnlineCheck::CddbOnlineCheck(Listener listener)
    : CddbOnlineCheck(CddbClientSettings {}, DEFAULT_CDDB_WEB_SITE, std::move(listener), Timing {})
{
}

CddbOnlineCheck::CddbOnlineCheck(CddbClientSettings server, Listener listener, Timing timing)
    : CddbOnlineCheck(server, HostToResolve(server), std::move(listener), timing)
{
}

CddbOnlineCheck::CddbOnlineCheck(CddbClientSettings server, std::string host, Listener listener, Timing timing)
    : m_listener(std::move(listener)), m_timing(timing)
{
    server.cancel = &m_cancel;
    m_reachable = [this, host = std::move(host)] {
        return !host.empty() && net::HostResolvesUnless(host, m_cancel) == net::LookupAnswer::Resolves;
    };
    m_fetchSites = [server](std::vector<CddbSite>* sites) {
        CddbClient client(server);
        CddbReply reply;
        Error error;
        return client.Sites(sites, &reply, &error);
    };
}

CddbOnlineCheck::~CddbOnlineCheck()
{
    Stop();
}

void CddbOnlineCheck::Start()
{
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_cancel = false;
    m_thread = std::thread(&CddbOnlineCheck::Run, this);
}

void CddbOnlineCheck::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_cancel = true; // a lookup or site request under way gives up
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CddbOnlineCheck::Pause()
{
    std::lock_guard lock(m_mutex);
    m_paused = true;
}

void CddbOnlineCheck::Resume()
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
    }
    m_wake.notify_all();
}

void CddbOnlineCheck::FirstAnswerTaken()
{
    std::lock_guard lock(m_mutex);
    m_firstAnswerPending = false;
}

bool CddbOnlineCheck::IsOnline() const
{
    std::lock_guard lock(m_mutex);
    return m_online;
}

std::vector<CddbSite> CddbOnlineCheck::Sites() const
{
    std::lock_guard lock(m_mutex);
    return m_sites;
}

int CddbOnlineCheck::PassCount() const
{
    std::lock_guard lock(m_mutex);
    return m_passes;
}

bool CddbOnlineCheck::WaitFor(std::chrono::milliseconds delay)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, delay, [this] { return m_stop; });
    m_wake.wait(lock, [this] { return m_stop || !m_paused; });
    return !m_stop;
}

void CddbOnlineCheck::Run()
{
    for (;;) {
        std::chrono::milliseconds delay;
        {
            std::lock_guard lock(m_mutex);
            delay = m_firstAnswerPending ? m_timing.untilFirstAnswer : m_timing.afterFirstAnswer;
        }
        if (!WaitFor(delay))
            break;
        try {
            Pass();
        } catch (...) {
            // A failure inside the client must not end the watch: the next pass tries again.
        }
    }
    std::lock_guard lock(m_mutex);
    m_online = false;
}

void CddbOnlineCheck::Pass()
{
    bool reachable = m_reachable();
    bool online;
    {
        std::lock_guard lock(m_mutex);
        ++m_passes;
        if (m_stop)
            return;
        online = m_online;
    }
    if (reachable == online)
        return;
    std::vector<CddbSite> sites;
    if (reachable && (!m_fetchSites(&sites) || sites.empty()))
        reachable = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stop || reachable == m_online)
            return;
        m_online = reachable;
        if (reachable)
            m_sites = sites;
    }
    if (m_listener)
        m_listener(reachable, std::move(sites));
}

} // namespace orbica::drives
