// Watches whether the CDDB service can be reached and fetches its site list
// each time it becomes reachable, on a thread of its own.
//
// Checks are half a second apart until the owner has taken the first
// reachable answer (FirstAnswerTaken), then ten seconds apart. The thread is
// paused and resumed through a flag and a condition variable (a disc scan
// pauses it), never by suspending it, so Stop always finds it at a wait and
// ends it at once. The listener runs on the thread; it receives the state and
// a copy of the site list, which the thread never touches again.
//
// Invariants:
//  1. m_online changes only on the thread, and the listener hears of every change.
//  2. The thread waits only in WaitFor, where Stop's notification reaches it,
//     and, with the built-in checks, on a name lookup or a site request that
//     Stop's cancel flag ends within a tenth of a second: Stop never waits on
//     the network.
#pragma once

#include "drives/cddb/CddbClient.h"
#include "drives/cddb/CddbTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orbica::drives {

class CddbOnlineCheck {
public:
    using Reachable = std::function<bool()>;
    using FetchSites = std::function<bool(std::vector<CddbSite>* sites)>;
    using Listener = std::function<void(bool online, std::vector<CddbSite> sites)>;

    struct Timing {
        std::chrono::milliseconds untilFirstAnswer {500};
        std::chrono::milliseconds afterFirstAnswer {10000};
    };

    CddbOnlineCheck(Reachable reachable, FetchSites fetchSites, Listener listener, Timing timing);
    // Looks the default web site up and asks the default server for its sites.
    explicit CddbOnlineCheck(Listener listener);
    // Looks the server's host up (the proxy's, with a proxy) and asks that
    // server for its sites.
    CddbOnlineCheck(CddbClientSettings server, Listener listener, Timing timing);
    ~CddbOnlineCheck();
    CddbOnlineCheck(const CddbOnlineCheck&) = delete;
    CddbOnlineCheck& operator=(const CddbOnlineCheck&) = delete;

    void Start();
    // Sets the stop flag, wakes the thread and joins it; safe while paused.
    void Stop();
    void Pause();
    void Resume();
    void FirstAnswerTaken();

    bool IsOnline() const;
    std::vector<CddbSite> Sites() const;
    int PassCount() const;

private:
    // Looks host up (empty: never reachable) and asks server for its sites.
    CddbOnlineCheck(CddbClientSettings server, std::string host, Listener listener, Timing timing);
    void Run();
    // False when stopped during the wait.
    bool WaitFor(std::chrono::milliseconds delay);
    void Pass();

    Reachable m_reachable;
    FetchSites m_fetchSites;
    Listener m_listener;
    Timing m_timing;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_cancel {false}; // Stop asked: a lookup or request ends soon
    bool m_paused = false;
    bool m_firstAnswerPending = true;
    bool m_online = false;
    int m_passes = 0;
    std::vector<CddbSite> m_sites;
    std::thread m_thread;
};

} // namespace orbica::drives
