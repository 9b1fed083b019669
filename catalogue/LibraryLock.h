// The one lock of the open library's document and storage. A worker that
// changes the library (an enrolment run, an import) holds it for the whole
// change; the autosave timer only tries it and skips its tick while a worker
// runs, so a save never writes a half-changed catalogue.
#pragma once

#include <mutex>

namespace orbica {

class LibraryLock {
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex; // recursive: a command may call another that locks too
};

} // namespace orbica
