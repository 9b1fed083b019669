#include "platform/net/HostLookup.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

namespace orbica::net {

namespace {

// Shared by the waiter and the lookup's thread; the last one out frees it.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool resolves = false;
};

} // namespace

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

LookupAnswer ResolveUnless(std::function<bool()> lookup, const std::atomic<bool>& cancel,
                           std::chrono::milliseconds poll)
{
    if (cancel.load())
        return LookupAnswer::Cancelled;
    auto pending = std::make_shared<PendingLookup>();
    try {
        std::thread([pending, lookup = std::move(lookup)]() {
            bool resolves = false;
            try {
                resolves = lookup();
            } catch (...) {
                // a failed lookup is an unreachable host
            }
            std::lock_guard lock(pending->mutex);
            pending->resolves = resolves;
            pending->finished = true;
            pending->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return LookupAnswer::Fails; // no thread to be had: as good as no answer
    }
    std::unique_lock lock(pending->mutex);
    while (!pending->finished) {
        if (cancel.load())
            return LookupAnswer::Cancelled;
        pending->done.wait_for(lock, poll);
    }
    return pending->resolves ? LookupAnswer::Resolves : LookupAnswer::Fails;
}

LookupAnswer HostResolvesUnless(const std::string& host, const std::atomic<bool>& cancel)
{
    return ResolveUnless([host]() { return HostResolves(host); }, cancel);
}

} // namespace orbica::net
