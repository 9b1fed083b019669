// Keeps a drive's tray locked for as long as the guard lives: the lock is
// taken by the constructor and released by Unlock or the destructor on every
// path (an error, a cancel, a closed window, an exception).
#pragma once

namespace orbica::drives {

class CCDDriveManager;

class TrayLock {
public:
    TrayLock(CCDDriveManager& manager, int index);
    ~TrayLock();
    TrayLock(const TrayLock&) = delete;
    TrayLock& operator=(const TrayLock&) = delete;

    bool locked() const { return m_locked; }
    // Unlocks now; true when the drive accepted it (a second attempt is made
    // when the first fails).
    bool Unlock();

private:
    CCDDriveManager& m_manager;
    int m_index;
    bool m_locked = false;
};

} // namespace orbica::drives
