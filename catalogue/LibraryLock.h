// The one lock of the open library's document and storage. A worker that
// changes the library (an enrolment run, an import) holds it for the whole
// change; the autosave timer only tries it and skips its tick while a worker
// runs, so a save never writes a half-changed catalogue.
//
// Besides the exclusive hold, the lock has a shared one for threads that
// only read the library's streams (the search workers): any number of them
// read at once, and never while a change is under way. A writer that asks
// for the lock holds off new readers, so a busy search cannot keep a
// change (or the user-interface thread) waiting for long; it waits only for
// the reads already under way.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace orbica {

class LibraryLock {
public:
    // Exclusive, and recursive: a command may call another that locks too.
    void lock();
    bool try_lock();
    void unlock();

    // Shared (std::shared_lock). A shared hold never nests in another one
    // of the same thread (a waiting writer would then stop both); a thread
    // that holds the lock exclusively gets a further exclusive hold.
    void lock_shared();
    bool try_lock_shared(); // false also while a writer waits
    void unlock_shared();

private:
    // All with m_mutex held.
    bool ownedHere() const { return m_depth > 0 && m_owner == std::this_thread::get_id(); }
    bool exclusiveFree() const { return m_depth == 0 && m_readers == 0; }
    bool sharedFree() const { return m_depth == 0 && m_writersWaiting == 0; } // writers waiting go first
    bool holdAgainIfOwned(); // a further hold of the exclusive holder
    void takeExclusive();
    void releaseExclusive();

    std::mutex m_mutex;               // guards the fields below
    std::condition_variable m_changed; // a hold ended or a writer stopped waiting
    std::thread::id m_owner;          // the exclusive holder while m_depth > 0
    int m_depth = 0;                  // the exclusive holder's holds
    int m_readers = 0;                // shared holds
    int m_writersWaiting = 0;         // threads waiting for an exclusive hold
};

} // namespace orbica
