// The engine behind CompoundFile, Storage and StorageStream: the in-memory
// image of one open compound file (header values, FAT, mini FAT, directory)
// and the operations on it. Internal to the storage layer.
//
// Invariants (all under m_mutex; a reader that holds it shared changes nothing):
//  1. Every chain vector is the truth; the FAT (or mini FAT) entries of its
//     sectors always link it in order and end it with END_OF_CHAIN.
//  2. A sector used by the last committed state (m_committedUsed) is never
//     written: writes to it go to a fresh sector (copy on write), and when
//     freed it joins m_reusable only after the next commit.
//  3. m_reusable holds exactly the sectors below m_sectorCount that are free
//     both now and in the last committed state.
//  4. Mini sectors need no such care: the mini stream's own sectors are
//     protected by 2, so a freed mini sector may be reused at once.
//  5. m_fat.size() == m_sectorCount; sectors past the end of the file are
//     written before the commit that first refers to them.
//  6. No write is ever dropped: a write the file refuses (a full disk) waits
//     in m_unwritten, in order, and is tried again before any later one; the
//     content the model sees is the file's bytes overlaid by m_unwritten and
//     then m_pending. Only a sync that failed (whose data the system may have
//     dropped) breaks the state; a failed write or commit can be retried.
//  7. Nothing is written while the file on disk is not as the last commit
//     left it (length and header, checked before every flush of writes, or
//     once by a commit for all of its own; the FAT and DIFAT sectors a
//     commit replaces, checked by that commit): another program changed it,
//     and the state then refuses all I/O. A commit also needs the file's
//     path to still name the file (checkPath).
//  8. Every byte of the file at or past m_writtenEnd reads as zero: nothing
//     was ever written there (the file is shorter, or was lengthened by
//     resize), so a stream that grows over such sectors needs no zeros
//     written.
//
// Placement (SectorPlacement.cpp): the sectors a small commit rewrites (the
// tables, the directory, the mini FAT, the mini stream and small streams
// that are rewritten) keep to the start of the file, whose FAT entries lie
// in the first FAT sector, and the other streams keep out of the first
// ZONE_SECTORS sectors.
// A small commit then changes one FAT sector, named in the header, however
// large the file: no DIFAT sector moves and no second FAT sector is written.
#pragma once

#include "platform/core/Error.h"
#include "platform/storage/ElementName.h"
#include "platform/storage/FileIo.h"
#include "platform/storage/StorageTypes.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <set>
#include <string>
#include <vector>

namespace orbica::storage::detail {

constexpr uint8_t SIGNATURE[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}; // first bytes of the file
constexpr uint32_t FREE_SECTOR = 0xFFFFFFFF;
constexpr uint32_t END_OF_CHAIN = 0xFFFFFFFE;
constexpr uint32_t FAT_SECTOR = 0xFFFFFFFD;
constexpr uint32_t DIFAT_SECTOR = 0xFFFFFFFC;
constexpr uint32_t MAX_REGULAR_SECTOR = 0xFFFFFFFA;
constexpr uint32_t NO_ENTRY = 0xFFFFFFFF;

constexpr uint8_t ENTRY_UNUSED = 0;
constexpr uint8_t ENTRY_STORAGE = 1;
constexpr uint8_t ENTRY_STREAM = 2;
constexpr uint8_t ENTRY_ROOT = 5;

constexpr uint32_t HEADER_BYTES = 512;
constexpr uint32_t DIRECTORY_ENTRY_BYTES = 128;
constexpr uint32_t MINI_SECTOR_BYTES = 64;
constexpr uint32_t MINI_STREAM_CUTOFF = 4096;
constexpr uint32_t HEADER_DIFAT_ENTRIES = 109;
constexpr uint64_t RANGE_LOCK_OFFSET = 0x7FFFFF00; // start of the byte range other implementations lock
// Sectors at the start of the file kept for what is rewritten often (512
// KiB in a version 4 file, 64 KiB in a version 3 one: within the reach of
// the first FAT sector in both). A file holding only small streams never
// reaches its end; bulk data that grows a shorter file starts past it and
// leaves the sectors between free and unwritten (sparse).
constexpr uint32_t ZONE_SECTORS = 128;

// Where a chain's new sectors go; a stream's class follows how it is used.
enum class Placement {
    Low,  // rewritten often (tables, directory, mini FAT, mini stream, a small
          // stream replaced or overwritten): the lowest free sector
    Cold, // a small stream written once (new, not yet rewritten): out of the
          // zone, but it does not open it in a file that is still short
    Bulk, // the data of a large stream: next to its chain, past the zone
};

struct DirectoryEntry {
    std::u16string name;                 // as stored
    uint8_t type = ENTRY_UNUSED;         // ENTRY_*
    uint8_t clsid[16] = {};              // class id, kept as read
    uint32_t stateBits = 0;              // kept as read
    uint64_t created = 0;                // FILETIME, kept as read
    uint64_t modified = 0;               // FILETIME, kept as read
    uint64_t size = 0;                   // stream bytes; the mini stream's for the root
    bool mini = false;                   // a stream whose data lies in the mini stream
    Placement placement = Placement::Cold; // where the stream's new sectors go
    std::vector<uint32_t> chain;         // its sectors (mini sectors when mini)
    uint32_t parent = NO_ENTRY;          // the storage that holds it
    std::map<std::u16string, uint32_t, ElementNameLess> children; // upper-cased name -> entry (storages)
    uint32_t left = NO_ENTRY, right = NO_ENTRY, child = NO_ENTRY; // tree links as last written
    uint8_t color = 1;                   // 0 red, 1 black
    uint64_t generation = 0;             // changes whenever the entry is freed or reused
};

class CompoundFileState {
public:
    // Reads and checks the compound file that io holds.
    static Error Load(std::unique_ptr<FileIo> io, bool writable, std::shared_ptr<CompoundFileState>& out);
    // Lays out a new, empty compound file of the given major version (3 or
    // 4) over io and commits it.
    static Error Initialise(std::unique_ptr<FileIo> io, int version, std::shared_ptr<CompoundFileState>& out);

    // Held exclusively by every operation but those that only look: these
    // (opening a stream for reading, sizes, names, and reads while
    // readsConcurrently()) may hold it shared and run side by side.
    std::shared_mutex& mutex() { return m_mutex; }

    // Everything below expects m_mutex held (shared only where said).
    // Whether a read may run with the lock held shared: nothing waits to be
    // written (a read flushes that first) and the file takes positional
    // reads from several threads at once.
    bool readsConcurrently() const
    {
        return m_io && m_io->concurrentReads() && m_pending.empty() && m_unwritten.empty();
    }
    Error usable() const;        // closed or broken: an Error
    Error writableCheck() const; // also refuses read-only files
    bool readOnly() const { return !m_writable; }
    int version() const { return m_version; }
    void close();
    // The file now goes by path.
    void renamed(const std::string& path)
    {
        if (m_io)
            m_io->setPath(path);
    }

    Error checkEntry(uint32_t entry, uint64_t generation, bool wantStorage) const;
    const DirectoryEntry& entry(uint32_t id) const { return m_entries[id]; }
    uint32_t findChild(uint32_t storage, const std::u16string& name) const;

    // replaces: it takes the place of an element of that name, just
    // destroyed (a stream rewritten whole, as a catalogue at every save).
    Error createElement(uint32_t storage, const std::u16string& name, uint8_t type, uint32_t& out,
                        bool replaces = false);
    Error destroyElement(uint32_t storage, uint32_t element);
    Error renameElement(uint32_t storage, uint32_t element, const std::u16string& newName);

    Error readStream(uint32_t entry, uint64_t offset, void* buffer, size_t count, size_t& done);
    Error writeStream(uint32_t entry, uint64_t offset, const void* data, size_t count);
    Error resizeStream(uint32_t entry, uint64_t size);

    Error commit();

    // Whether ancestor is element or holds it (at any depth).
    bool contains(uint32_t ancestor, uint32_t element) const;

private:
    CompoundFileState() = default;

    Error parse();
    Error walkChain(uint32_t start, uint64_t needed, std::vector<bool>& claimed, std::vector<uint32_t>& out,
                    const char* what) const;
    Error walkMiniChain(uint32_t start, uint64_t needed, std::vector<bool>& claimed, std::vector<uint32_t>& out,
                        const char* what) const;
    Error parseDirectory(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& starts);

    // Sector bookkeeping.
    uint64_t sectorOffset(uint32_t sector) const { return uint64_t(sector + 1) << m_sectorShift; }
    // The sector that holds file offset 0x7FFFFF00 (other implementations
    // lock bytes there): never handed out.
    uint32_t rangeLockSector() const { return uint32_t(RANGE_LOCK_OFFSET >> m_sectorShift) - 1; }
    void setFat(uint32_t sector, uint32_t value);
    void freeSector(uint32_t sector);
    Error resizeChain(std::vector<uint32_t>& chain, size_t sectors, Placement placement);
    Error readChain(const std::vector<uint32_t>& chain, uint64_t offset, void* buffer, size_t count);
    Error writeChain(std::vector<uint32_t>& chain, uint64_t offset, const void* data, size_t count,
                     Placement placement);
    // chain[index] moves to a fresh sector, its bytes from within on
    // replaced by count bytes of piece (none: a plain move).
    Error moveSector(std::vector<uint32_t>& chain, size_t index, Placement placement, uint32_t within,
                     const uint8_t* piece, size_t count);

    // Placement (SectorPlacement.cpp). A free sector for a chain (preferred:
    // the one that keeps it contiguous), or FREE_SECTOR when the file is full.
    uint32_t allocateSector(uint32_t preferred, Placement placement);
    // A new home for FAT sector fatIndex (SIZE_MAX: a DIFAT sector).
    uint32_t allocateTableSector(size_t fatIndex);
    uint32_t zoneEnd() const { return std::min(ZONE_SECTORS, m_entriesPerSector); }
    uint32_t fatArea(uint32_t sector) const { return sector / m_entriesPerSector; }
    bool takable(uint32_t sector) const;
    uint32_t lowSector(uint32_t preferred) const;
    uint32_t freeInArea(size_t area, uint32_t from) const;
    uint32_t freeInDirtyArea(uint32_t from, size_t areaLimit) const;
    uint32_t appendSector(Placement placement);
    // Streams up to this size count as small: an eighth of the zone (64 KiB
    // in version 4), so that a catalogue rewritten at every save fits in it
    // beside its last committed copy, with the directory and the tables.
    uint64_t smallStreamBytes() const { return (uint64_t(zoneEnd()) << m_sectorShift) / 8; }
    // The stream becomes large: its sectors in the zone move out.
    Error makeBulk(uint32_t entry);

    // Mini stream bookkeeping.
    void setMiniFat(uint32_t sector, uint32_t value);
    Error allocateMiniSector(uint32_t preferred, uint32_t& out);
    void freeMiniSector(uint32_t sector);
    Error resizeMiniChain(std::vector<uint32_t>& chain, size_t sectors);
    Error readMini(const std::vector<uint32_t>& chain, uint64_t offset, void* buffer, size_t count);
    Error writeMini(const std::vector<uint32_t>& chain, uint64_t offset, const void* data, size_t count);

    void freeStreamData(DirectoryEntry& entry);
    Error setStreamSize(uint32_t entry, uint64_t size, uint64_t zeroUpTo);
    Error zeroRange(uint32_t entry, uint64_t from, uint64_t to);
    void markEntryDirty(uint32_t entry);
    bool knownZero(uint32_t sector) const { return sectorOffset(sector) >= m_writtenEnd; } // invariant 8
    uint32_t newEntry();
    void rebuildTree(uint32_t storage);

    // File I/O, coalesced: contiguous writes gather in m_pending.
    Error ioRead(uint64_t offset, void* buffer, size_t count);
    Error ioWrite(uint64_t offset, const void* data, size_t count);
    Error flushPending();
    Error fail(Error error); // marks the state broken (but for Conflict) and returns error
    Error retain(uint64_t offset, const uint8_t* data, size_t count); // a write that waits (invariant 6)
    void overlayWaitingWrites(uint64_t offset, uint8_t* buffer, size_t count) const;

    // Invariant 7: the file's length and header as the last commit left them.
    Error checkFileAsCommitted();
    // And the committed FAT and DIFAT sectors this commit replaces (the dirty
    // ones from the given places in the dirty lists on): read and compared.
    Error checkReplacedTables(size_t fatFrom, size_t difatFrom);
    Error recordCommittedFile();          // at open: from what parse read
    void recordCommit(const uint8_t* header); // after a commit: from what it wrote

    bool hasChanges() const;
    Error writeMetadata();
    Error relocateFatAndDifat();
    void markFatDirty(size_t k);
    void markDifatDirty(size_t j);
    void growFatTables();
    void encodeHeader(uint8_t* header) const;
    void finishCommit();

    std::shared_mutex m_mutex;
    std::unique_ptr<FileIo> m_io;       // null once closed
    bool m_writable = false;            // opened for writing
    bool m_broken = false;              // a write failed; changes are refused
    int m_version = 3;                  // major version, 3 or 4
    uint32_t m_sectorShift = 9;         // 9 (512) or 12 (4096)
    uint32_t m_sectorSize = 512;
    uint32_t m_entriesPerSector = 128;  // FAT entries per sector
    uint16_t m_minorVersion = 0x3E;     // kept as read
    uint32_t m_transaction = 0;         // transaction signature, kept as read

    uint32_t m_sectorCount = 0;              // sectors in use range (after the header)
    std::vector<uint32_t> m_fat;             // one entry per sector
    std::vector<bool> m_committedUsed;       // sector used by the last committed state
    std::set<uint32_t> m_reusable;           // free now and in the committed state
    std::vector<uint32_t> m_pendingFree;     // freed since the commit, committed-used
    std::vector<uint32_t> m_allocated;       // allocated since the commit
    std::vector<uint32_t> m_fatLocations;    // sector of each FAT sector, FREE_SECTOR when new
    std::vector<bool> m_fatDirty;            // FAT sector changed since the commit
    std::vector<uint32_t> m_difatLocations;  // sector of each DIFAT sector
    std::vector<bool> m_difatDirty;          // DIFAT sector changed since the commit
    std::vector<uint32_t> m_fatDirtyList;    // the FAT sectors marked in m_fatDirty
    std::vector<uint32_t> m_difatDirtyList;  // the DIFAT sectors marked in m_difatDirty

    std::vector<uint32_t> m_miniFat;         // one entry per mini sector
    std::set<uint32_t> m_miniFree;           // free mini sectors
    std::vector<bool> m_miniFatDirty;        // per mini FAT sector
    std::vector<uint32_t> m_miniFatChain;    // sectors of the mini FAT

    std::vector<DirectoryEntry> m_entries;   // the directory; entry 0 is the root
    std::vector<uint32_t> m_directoryChain;  // sectors of the directory
    std::vector<bool> m_entryDirty;          // per directory sector
    std::set<uint32_t> m_treeDirty;          // storages whose children changed
    std::vector<uint32_t> m_unusedEntries;   // entries free for reuse
    uint64_t m_nextGeneration = 1;

    uint64_t m_writtenEnd = 0;               // invariant 8
    uint64_t m_pendingOffset = 0;            // file offset of m_pending
    std::vector<uint8_t> m_pending;          // gathered contiguous writes

    struct WaitingWrite {
        uint64_t offset;                     // where it goes
        std::vector<uint8_t> bytes;          // what the file refused to take
    };
    std::deque<WaitingWrite> m_unwritten;    // refused writes, oldest first (invariant 6)
    size_t m_unwrittenBytes = 0;             // bytes in m_unwritten

    bool m_recorded = false;                 // the fields below describe the last commit
    bool m_overwritten = false;              // another program changed the file (invariant 7)
    bool m_checkedForCommit = false;         // the commit under way found the file as committed
    Error m_overwrittenError;                // what was found then
    std::vector<uint8_t> m_committedHeader;        // the header as on disk after the last commit
    std::vector<uint32_t> m_committedFatSectors;   // where each FAT sector was then (FREE_SECTOR: none)
    std::vector<uint64_t> m_committedFatHashes;    // and a hash of its content
    std::vector<uint32_t> m_committedDifatSectors; // the same for the DIFAT
    std::vector<uint64_t> m_committedDifatHashes;
    std::vector<std::pair<size_t, uint64_t>> m_writtenFatHashes;   // FAT sectors this commit wrote
    std::vector<std::pair<size_t, uint64_t>> m_writtenDifatHashes; // DIFAT sectors this commit wrote
};

} // namespace orbica::storage::detail
