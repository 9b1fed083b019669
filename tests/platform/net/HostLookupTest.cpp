// A name lookup is waited for only while nobody cancels: a stalled lookup
// gives way at once and its late answer harms nothing.
#include "platform/net/HostLookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace orbica::net {
namespace {

using namespace std::chrono_literals;

TEST(HostLookupTest, AnswersOfLookupsThatEnd)
{
    std::atomic<bool> cancel {false};
    EXPECT_EQ(ResolveUnless([] { return true; }, cancel), LookupAnswer::Resolves);
    EXPECT_EQ(ResolveUnless([] { return false; }, cancel), LookupAnswer::Fails);
    EXPECT_EQ(ResolveUnless([]() -> bool { throw std::runtime_error("resolver"); }, cancel), LookupAnswer::Fails);
    EXPECT_EQ(HostResolvesUnless("127.0.0.1", cancel), LookupAnswer::Resolves);
    EXPECT_EQ(HostResolvesUnless("no-such-host.invalid", cancel), LookupAnswer::Fails);
    cancel = true;
    EXPECT_EQ(ResolveUnless([] { return true; }, cancel), LookupAnswer::Cancelled);
}

TEST(HostLookupTest, AStalledLookupGivesWayToTheCancel)
{
    // The lookup stalls until released; it is released only after the wait
    // has given up (or, should the wait not give up, after a long while, so
    // that the check fails instead of hanging).
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto lookupEnded = std::make_shared<std::promise<void>>();
    std::future<void> ended = lookupEnded->get_future();
    std::atomic<bool> cancel {false};
    std::thread canceller([&cancel]() {
        std::this_thread::sleep_for(50ms);
        cancel = true;
    });
    std::thread safety([release]() {
        std::this_thread::sleep_for(20s);
        try {
            release->set_value();
        } catch (const std::future_error&) {
        }
    });
    const auto started = std::chrono::steady_clock::now();
    const LookupAnswer answer = ResolveUnless(
        [released, lookupEnded]() {
            released.wait();
            lookupEnded->set_value();
            return true;
        },
        cancel, 10ms);
    const auto waited = std::chrono::steady_clock::now() - started;
    canceller.join();
    EXPECT_EQ(answer, LookupAnswer::Cancelled);
    EXPECT_LT(waited, 15s);
    try {
        release->set_value(); // the lookup ends now; its answer goes nowhere
    } catch (const std::future_error&) {
    }
    EXPECT_EQ(ended.wait_for(30s), std::future_status::ready);
    safety.detach(); // holds only its own copy of the promise
}

} // namespace
} // namespace orbica::net
