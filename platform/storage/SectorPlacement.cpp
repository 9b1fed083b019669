// Where new sectors go, so that a small commit costs the same in a large
// file as in a small one.
//
// Copy on write moves every sector a commit changes, and marks the move in
// the FAT sectors that cover the old and the new place; each changed FAT
// sector moves too. A FAT sector past the first 109 is named in a DIFAT
// sector, which then moves as well. So a small commit is cheapest when all
// it touches (the changed data, the directory, the mini FAT, the FAT sector
// and their fresh copies) lies in the reach of one FAT sector that the
// header names, and the only such place that every file has is its start:
//
//  - Low placement (tables, directory, mini FAT, mini stream, and small
//    streams that are rewritten: replaced under their own name, as the
//    catalogue is at every save, or overwritten) takes the lowest free
//    sector; past the first FAT sector's reach it prefers a sector whose
//    FAT sector the commit rewrites anyway.
//  - Cold placement (a small stream written once, as a cover picture is)
//    and Bulk placement (the data of large streams, and of streams that
//    grow at their end) keep a chain contiguous and never take a sector of
//    the zone (the first ZONE_SECTORS), so that what is written once does
//    not fill it. Bulk data that grows a shorter file starts past the zone,
//    whose sectors stay free (never written: the file stays sparse there)
//    for the Low ones; a file of small streams only never opens it.
//  - A FAT sector moves within its own reach where it can (it marks itself
//    then), else into the reach of a FAT sector already rewritten.
#include "platform/storage/CompoundFileState.h"

namespace orbica::storage::detail {

namespace {

// Dirty FAT sectors looked at for a free sector: the first ones of a commit
// are the ones a small change touches; a large commit has many, and a sector
// more or less in it costs nothing that shows.
constexpr size_t DIRTY_AREAS_SEARCHED = 64;

} // namespace

bool CompoundFileState::takable(uint32_t sector) const
{
    return sector < m_sectorCount && m_fat[sector] == FREE_SECTOR && !m_committedUsed[sector] &&
           sector != rangeLockSector();
}

uint32_t CompoundFileState::freeInArea(size_t area, uint32_t from) const
{
    const uint64_t begin = std::max<uint64_t>(uint64_t(area) * m_entriesPerSector, from);
    const uint64_t end = uint64_t(area + 1) * m_entriesPerSector;
    if (begin >= end || begin > UINT32_MAX)
        return FREE_SECTOR;
    const auto found = m_reusable.lower_bound(uint32_t(begin));
    return found != m_reusable.end() && *found < end ? *found : FREE_SECTOR;
}

uint32_t CompoundFileState::freeInDirtyArea(uint32_t from, size_t areaLimit) const
{
    uint32_t best = FREE_SECTOR;
    const size_t searched = std::min(m_fatDirtyList.size(), DIRTY_AREAS_SEARCHED);
    for (size_t i = 0; i < searched; ++i) {
        if (m_fatDirtyList[i] >= areaLimit)
            continue;
        best = std::min(best, freeInArea(m_fatDirtyList[i], from));
    }
    return best;
}

uint32_t CompoundFileState::lowSector(uint32_t preferred) const
{
    // Within the first FAT sector's reach: next to the chain, else lowest.
    if (takable(preferred) && fatArea(preferred) == 0)
        return preferred;
    if (!m_reusable.empty() && fatArea(*m_reusable.begin()) == 0)
        return *m_reusable.begin();
    // Further on, within the reach of the FAT sectors the header names: one
    // the commit rewrites anyway, else the lowest.
    if (takable(preferred) && preferred < uint64_t(HEADER_DIFAT_ENTRIES) * m_entriesPerSector &&
        fatArea(preferred) < m_fatDirty.size() && m_fatDirty[fatArea(preferred)])
        return preferred;
    const uint32_t dirty = freeInDirtyArea(0, HEADER_DIFAT_ENTRIES);
    if (dirty != FREE_SECTOR)
        return dirty;
    return m_reusable.empty() ? FREE_SECTOR : *m_reusable.begin();
}

uint32_t CompoundFileState::appendSector(Placement placement)
{
    if (placement == Placement::Bulk) {
        // Bulk data starts past the zone; the sectors it skips stay free.
        while (m_sectorCount < zoneEnd()) {
            m_fat.push_back(FREE_SECTOR);
            m_committedUsed.push_back(false);
            m_reusable.insert(m_reusable.end(), m_sectorCount++);
        }
    }
    if (m_sectorCount == rangeLockSector() && m_sectorCount < MAX_REGULAR_SECTOR) {
        // The sector over file offset 0x7FFFFF00 is kept for the byte
        // locks of other implementations: allocated, in no chain.
        const uint32_t reserved = m_sectorCount++;
        m_fat.push_back(FREE_SECTOR);
        m_committedUsed.push_back(false);
        m_allocated.push_back(reserved);
        setFat(reserved, END_OF_CHAIN);
    }
    if (m_sectorCount >= MAX_REGULAR_SECTOR)
        return FREE_SECTOR;
    m_fat.push_back(FREE_SECTOR);
    m_committedUsed.push_back(false);
    return m_sectorCount++;
}

uint32_t CompoundFileState::allocateSector(uint32_t preferred, Placement placement)
{
    uint32_t sector = FREE_SECTOR;
    if (placement == Placement::Low) {
        sector = lowSector(preferred);
    } else if (preferred >= zoneEnd() && takable(preferred)) {
        sector = preferred;
    } else if (preferred != m_sectorCount) { // a chain that ends the file grows with it (Cold, Bulk)
        const uint32_t from = std::max(preferred == FREE_SECTOR ? 0 : preferred, zoneEnd());
        auto found = m_reusable.lower_bound(from);
        if (found == m_reusable.end())
            found = m_reusable.lower_bound(zoneEnd());
        if (found != m_reusable.end())
            sector = *found;
    }
    if (sector != FREE_SECTOR)
        m_reusable.erase(sector);
    else if ((sector = appendSector(placement)) == FREE_SECTOR)
        return FREE_SECTOR;
    m_allocated.push_back(sector);
    setFat(sector, END_OF_CHAIN);
    return sector;
}

uint32_t CompoundFileState::allocateTableSector(size_t fatIndex)
{
    // The first FAT sector (the one a small commit rewrites) stays in its
    // own reach, the zone included; the others keep out of the zone, which
    // the many FAT sectors of a large file would fill.
    const bool first = fatIndex == 0;
    uint32_t sector = FREE_SECTOR;
    if (fatIndex != SIZE_MAX)
        sector = freeInArea(fatIndex, first ? 0 : zoneEnd());
    if (sector == FREE_SECTOR)
        sector = freeInDirtyArea(first ? 0 : zoneEnd(), SIZE_MAX);
    if (sector == FREE_SECTOR)
        return allocateSector(FREE_SECTOR, first ? Placement::Low : Placement::Cold);
    m_reusable.erase(sector);
    m_allocated.push_back(sector);
    setFat(sector, END_OF_CHAIN);
    return sector;
}

} // namespace orbica::storage::detail
