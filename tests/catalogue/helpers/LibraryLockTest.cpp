// The library lock's shared and exclusive holds: readers hold it together,
// a writer waits for them and holds off new ones, exclusive holds nest, and
// a thread that holds it exclusively may also take it shared.
#include "catalogue/LibraryLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace {

using orbica::LibraryLock;

bool WaitFor(const std::atomic<bool>& flag)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag.load() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag.load();
}

TEST(LibraryLockTest, ReadersShareItAndAWaitingWriterHoldsOffNewOnes)
{
    LibraryLock lock;
    constexpr int READERS = 4;
    std::atomic<int> inside{0};
    std::atomic<bool> allInside{false}, release{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < READERS; ++i) {
        readers.emplace_back([&] {
            std::shared_lock<LibraryLock> held(lock);
            if (++inside == READERS)
                allInside = true;
            WaitFor(release);
            --inside;
        });
    }
    EXPECT_TRUE(WaitFor(allInside)); // all four at once
    EXPECT_FALSE(lock.try_lock());

    std::atomic<bool> writerIn{false}, writerWaiting{false};
    std::thread writer([&] {
        writerWaiting = true;
        std::lock_guard<LibraryLock> held(lock);
        EXPECT_EQ(inside.load(), 0); // never beside a reader
        writerIn = true;
    });
    EXPECT_TRUE(WaitFor(writerWaiting));
    // Readers still hold it, so a refused shared try means the writer waits.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lock.try_lock_shared() && std::chrono::steady_clock::now() < giveUp) {
        lock.unlock_shared();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(writerIn.load());

    // A new reader queues behind the waiting writer.
    std::atomic<bool> lateReaderIn{false};
    std::thread lateReader([&] {
        std::shared_lock<LibraryLock> held(lock);
        EXPECT_TRUE(writerIn.load());
        lateReaderIn = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(lateReaderIn.load());

    release = true;
    for (std::thread& reader : readers)
        reader.join();
    writer.join();
    lateReader.join();
    EXPECT_TRUE(writerIn.load());
    EXPECT_TRUE(lateReaderIn.load());
}

// Whether another thread gets the lock at once.
bool OtherThreadTakesIt(LibraryLock& lock)
{
    std::atomic<bool> taken{false};
    std::thread other([&] {
        taken = lock.try_lock();
        if (taken)
            lock.unlock();
    });
    other.join();
    return taken.load();
}

TEST(LibraryLockTest, ExclusiveHoldsNestAndTakeSharedHoldsOnTheSameThread)
{
    LibraryLock lock;
    {
        std::lock_guard<LibraryLock> outer(lock);
        std::lock_guard<LibraryLock> inner(lock);
        ASSERT_TRUE(lock.try_lock());
        lock.unlock();
        std::shared_lock<LibraryLock> shared(lock); // no deadlock against itself
        EXPECT_FALSE(OtherThreadTakesIt(lock));
    }
    EXPECT_TRUE(OtherThreadTakesIt(lock)); // every hold was given back
}

} // namespace
