#include "drives/TrayLock.h"

#include "drives/CCDDriveManager.h"

namespace orbica::drives {

TrayLock::TrayLock(CCDDriveManager& manager, int index) : m_manager(manager), m_index(index)
{
    m_locked = m_manager.PreventMediumRemoval(m_index, false);
}

TrayLock::~TrayLock()
{
    Unlock();
}

bool TrayLock::Unlock()
{
    if (!m_locked)
        return true;
    m_locked = false;
    // One retry: a drive busy with a medium change may refuse the first.
    return m_manager.PreventMediumRemoval(m_index, true) || m_manager.PreventMediumRemoval(m_index, true);
}

} // namespace orbica::drives
