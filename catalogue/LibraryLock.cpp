#include "catalogue/LibraryLock.h"

namespace orbica {

bool LibraryLock::holdAgainIfOwned()
{
    if (!ownedHere())
        return false;
    ++m_depth;
    return true;
}

void LibraryLock::takeExclusive()
{
    m_owner = std::this_thread::get_id();
    m_depth = 1;
}

void LibraryLock::releaseExclusive()
{
    if (--m_depth == 0) {
        m_owner = std::thread::id();
        m_changed.notify_all();
    }
}

void LibraryLock::lock()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    if (holdAgainIfOwned())
        return;
    ++m_writersWaiting;
    m_changed.wait(guard, [this] { return exclusiveFree(); });
    --m_writersWaiting;
    takeExclusive();
}

bool LibraryLock::try_lock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (holdAgainIfOwned())
        return true;
    if (!exclusiveFree())
        return false;
    takeExclusive();
    return true;
}

void LibraryLock::unlock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    releaseExclusive();
}

void LibraryLock::lock_shared()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    if (holdAgainIfOwned())
        return;
    m_changed.wait(guard, [this] { return sharedFree(); });
    ++m_readers;
}

bool LibraryLock::try_lock_shared()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (holdAgainIfOwned())
        return true;
    if (!sharedFree())
        return false;
    ++m_readers;
    return true;
}

void LibraryLock::unlock_shared()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (ownedHere()) { // taken as a further exclusive hold (a reader cannot become the owner)
        releaseExclusive();
        return;
    }
    if (--m_readers == 0)
        m_changed.notify_all();
}

} // namespace orbica
