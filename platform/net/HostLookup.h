// Whether a host name resolves, for reachability checks.
//
// The system's name lookup (getaddrinfo) cannot be interrupted and may take
// as long as its resolver's time-outs. ResolveUnless runs a lookup on a
// thread of its own and waits for it only while cancel stays clear: a lookup
// given up goes on alone and its answer is dropped, so whoever waits is
// never held by the network.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

namespace orbica::net {

bool HostResolves(const std::string& host);

enum class LookupAnswer { Resolves, Fails, Cancelled };

// lookup runs on a detached thread: it must own what it uses (capture by value).
LookupAnswer ResolveUnless(std::function<bool()> lookup, const std::atomic<bool>& cancel,
                           std::chrono::milliseconds poll = std::chrono::milliseconds(100));
LookupAnswer HostResolvesUnless(const std::string& host, const std::atomic<bool>& cancel);

} // namespace orbica::net
