// Reading, changing and committing a compound file.
//
// Header (first 512 bytes; a version 4 file pads it to a 4096-byte sector):
//
//   offset size meaning
//   0      8    signature D0 CF 11 E0 A1 B1 1A E1
//   8      16   class id (zero)
//   24     2    minor version (0x3E)
//   26     2    major version: 3 or 4
//   28     2    byte order mark 0xFFFE
//   30     2    sector shift: 9 (512-byte sectors, version 3) or 12 (version 4)
//   32     2    mini sector shift: 6 (64-byte mini sectors)
//   34     6    reserved, zero
//   40     4    number of directory sectors (version 4; zero in version 3)
//   44     4    number of FAT sectors
//   48     4    first directory sector
//   52     4    transaction signature
//   56     4    mini stream cutoff: 4096 (smaller streams live in the mini stream)
//   60     4    first mini FAT sector
//   64     4    number of mini FAT sectors
//   68     4    first DIFAT sector
//   72     4    number of DIFAT sectors
//   76     436  the first 109 FAT sector locations (the rest in DIFAT sectors)
//
// Sector n starts at byte (n + 1) << sector shift. The FAT holds one 32-bit
// entry per sector: the next sector of its chain, END_OF_CHAIN, FREE_SECTOR,
// FAT_SECTOR or DIFAT_SECTOR. A DIFAT sector holds (sector size / 4 - 1) FAT
// sector locations and, last, the next DIFAT sector. The mini FAT does for the
// 64-byte sectors of the mini stream (the root entry's data) what the FAT does
// for sectors.
//
// Directory entry (128 bytes each, in the directory chain):
//
//   offset size meaning
//   0      64   name, UTF-16LE, NUL-terminated
//   64     2    name length in bytes, the NUL included (at most 64)
//   66     1    type: 0 unused, 1 storage, 2 stream, 5 root
//   67     1    colour in the red-black tree: 0 red, 1 black
//   68     4    left sibling (NO_ENTRY when none)
//   72     4    right sibling
//   76     4    child: the root of a storage's tree of elements
//   80     16   class id
//   96     4    state bits
//   100    8    creation time (FILETIME)
//   108    8    modification time (FILETIME)
//   116    4    first sector (mini sector for small streams)
//   120    8    size in bytes (version 3 readers ignore the upper 4 bytes)
//
// The siblings of one storage form a binary search tree in the format's name
// order; we write it balanced, with colours that make it a valid red-black tree.
#include "platform/storage/CompoundFileState.h"

#include "platform/core/ByteCursor.h"
#include "platform/core/ScopeExit.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace orbica::storage::detail {

namespace {

constexpr size_t PENDING_LIMIT = size_t(4) << 20;  // gathered writes flushed at this size
constexpr size_t ZERO_CHUNK = 65536;
constexpr size_t TABLE_READ_BYTES = size_t(1) << 20; // FAT sectors read at once at open
constexpr uint64_t VERSION3_MAX_STREAM = 0xFFFFFFFFull;
// Writes the file refused (a full disk) wait in memory up to this much; past
// it the state breaks rather than grow without end.
constexpr size_t MAX_UNWRITTEN_BYTES = size_t(256) << 20;

// A hash of one sector (a multiple of 8 bytes), a word at a time: only to
// notice that another program wrote there, so speed matters, not strength.
uint64_t HashSector(const uint8_t* data, size_t count)
{
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ count;
    for (size_t i = 0; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    return hash;
}

// Entries first .. first + count of a table as stored (32-bit little-endian),
// into out; past the table's end they are FREE_SECTOR.
void StoreEntries(uint8_t* out, const std::vector<uint32_t>& table, size_t first, size_t count)
{
    const size_t present = first < table.size() ? std::min(count, table.size() - first) : 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (present > 0)
            std::memcpy(out, &table[first], present * 4);
    } else {
        for (size_t i = 0; i < present; ++i)
            StoreU32LE(out + 4 * i, table[first + i]);
    }
    std::memset(out + 4 * present, 0xFF, 4 * (count - present)); // FREE_SECTOR
}

// count stored entries from in into table[first ..].
void LoadEntries(const uint8_t* in, std::vector<uint32_t>& table, size_t first, size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&table[first], in, count * 4);
    } else {
        for (size_t i = 0; i < count; ++i)
            table[first + i] = LoadU32LE(in + 4 * i);
    }
}

Error Corrupt(const std::string& message, int64_t offset = -1)
{
    return Error(ErrorCode::Corrupt, message, offset);
}

// The owner of a stream's chain in messages, before its name is put in.
constexpr std::string_view STREAM_WORD = "stream";

std::string Describe(const std::u16string& name)
{
    return "\"" + ElementName::ToUtf8(name) + "\"";
}

// Splits [offset, offset + count) of a mini stream whose mini sectors are
// chain into runs of consecutive mini sectors, and calls
// step(start, done, run) for each: start is the run's offset in the mini
// stream, done the bytes of the range before it. Stops at the first error.
template <typename Step>
Error ForEachMiniRun(const std::vector<uint32_t>& chain, uint64_t offset, size_t count, Step step)
{
    size_t done = 0;
    while (count > 0) {
        size_t index = size_t(offset / MINI_SECTOR_BYTES);
        const uint64_t start = uint64_t(chain[index]) * MINI_SECTOR_BYTES + offset % MINI_SECTOR_BYTES;
        size_t run = std::min<uint64_t>(count, MINI_SECTOR_BYTES - offset % MINI_SECTOR_BYTES);
        while (run < count && index + 1 < chain.size() && chain[index + 1] == chain[index] + 1) {
            ++index;
            run = std::min<uint64_t>(count, run + MINI_SECTOR_BYTES);
        }
        if (Error error = step(start, done, run))
            return error;
        done += run;
        offset += run;
        count -= run;
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------- opening

Error CompoundFileState::Load(std::unique_ptr<FileIo> io, bool writable, std::shared_ptr<CompoundFileState>& out)
{
    if (!io)
        return Error(ErrorCode::InvalidArgument, "no file");
    if (writable && !io->writable())
        return Error(ErrorCode::AccessDenied, "file is not open for writing");
    std::shared_ptr<CompoundFileState> state(new CompoundFileState());
    state->m_io = std::move(io);
    state->m_writable = writable;
    if (Error error = state->parse())
        return error;
    if (writable) {
        if (Error error = state->recordCommittedFile())
            return error;
    }
    out = std::move(state);
    return {};
}

Error CompoundFileState::Initialise(std::unique_ptr<FileIo> io, int version,
                                     std::shared_ptr<CompoundFileState>& out)
{
    if (!io || !io->writable())
        return Error(ErrorCode::InvalidArgument, "no writable file");
    if (version != 3 && version != 4)
        return Error(ErrorCode::InvalidArgument, "compound-file version " + std::to_string(version));
    std::shared_ptr<CompoundFileState> state(new CompoundFileState());
    state->m_io = std::move(io);
    state->m_writable = true;
    state->m_version = version;
    state->m_sectorShift = version == 4 ? 12 : 9;
    state->m_sectorSize = 1u << state->m_sectorShift;
    state->m_entriesPerSector = state->m_sectorSize / 4;
    if (Error error = state->m_io->resize(0))
        return error;
    const uint32_t perSector = state->m_sectorSize / DIRECTORY_ENTRY_BYTES;
    state->m_entries.resize(perSector);
    DirectoryEntry& root = state->m_entries[0];
    root.name = u"Root Entry";
    root.type = ENTRY_ROOT;
    for (uint32_t id = perSector - 1; id >= 1; --id)
        state->m_unusedEntries.push_back(id);
    for (DirectoryEntry& entry : state->m_entries)
        entry.generation = state->m_nextGeneration++;
    state->m_entryDirty.assign(1, true);
    std::lock_guard<std::shared_mutex> lock(state->m_mutex);
    if (Error error = state->commit())
        return error;
    out = std::move(state);
    return {};
}

Error CompoundFileState::parse()
{
    const uint64_t fileSize = m_io->size();
    m_writtenEnd = fileSize;
    uint8_t header[HEADER_BYTES] = {};
    if (fileSize < sizeof(SIGNATURE))
        return Error(ErrorCode::NotThisFormat, "file is too short for a compound file");
    if (Error error = ioRead(0, header, HEADER_BYTES))
        return error;
    if (std::memcmp(header, SIGNATURE, sizeof(SIGNATURE)) != 0)
        return Error(ErrorCode::NotThisFormat, "no compound-file signature", 0);
    if (fileSize < HEADER_BYTES)
        return Error(ErrorCode::Truncated, "file ends inside the compound-file header", int64_t(fileSize));

    ByteCursor cursor(header, HEADER_BYTES);
    cursor.skip(24);
    m_minorVersion = cursor.u16le();
    const uint16_t major = cursor.u16le();
    const uint16_t byteOrder = cursor.u16le();
    const uint16_t sectorShift = cursor.u16le();
    const uint16_t miniShift = cursor.u16le();
    cursor.skip(6);
    cursor.u32le(); // directory sector count: the chain itself is authoritative
    const uint32_t fatCount = cursor.u32le();
    const uint32_t directoryStart = cursor.u32le();
    m_transaction = cursor.u32le();
    const uint32_t cutoff = cursor.u32le();
    const uint32_t miniFatStart = cursor.u32le();
    cursor.u32le(); // mini FAT sector count: the chain is authoritative
    const uint32_t difatStart = cursor.u32le();
    const uint32_t difatCount = cursor.u32le();
    uint32_t headerDifat[HEADER_DIFAT_ENTRIES];
    for (uint32_t& location : headerDifat)
        location = cursor.u32le();

    if (major != 3 && major != 4)
        return Error(ErrorCode::Unsupported, "compound-file major version " + std::to_string(major), 26);
    if (byteOrder != 0xFFFE)
        return Corrupt("byte order mark is not 0xFFFE", 28);
    if ((major == 3 && sectorShift != 9) || (major == 4 && sectorShift != 12))
        return Corrupt("sector shift " + std::to_string(sectorShift) + " does not fit version " +
                           std::to_string(major), 30);
    if (miniShift != 6)
        return Corrupt("mini sector shift is not 6", 32);
    if (cutoff != MINI_STREAM_CUTOFF)
        return Corrupt("mini stream cutoff is not 4096", 56);
    m_version = major;
    m_sectorShift = sectorShift;
    m_sectorSize = 1u << sectorShift;
    m_entriesPerSector = m_sectorSize / 4;
    if (fileSize < m_sectorSize)
        return Error(ErrorCode::Truncated, "file ends inside the header sector", int64_t(fileSize));

    const uint64_t sectors = (fileSize - m_sectorSize + m_sectorSize - 1) / m_sectorSize;
    if (sectors > MAX_REGULAR_SECTOR)
        return Error(ErrorCode::Unsupported, "file has too many sectors");
    m_sectorCount = static_cast<uint32_t>(sectors);
    if (fatCount > m_sectorCount)
        return Corrupt("header announces " + std::to_string(fatCount) + " FAT sectors in a file of " +
                           std::to_string(m_sectorCount) + " sectors", 44);
    if (fatCount == 0)
        return Corrupt("header announces no FAT sector", 44);

    std::vector<bool> claimed(m_sectorCount, false);
    auto claimFatSector = [&](uint32_t location, int64_t where) -> Error {
        if (location >= m_sectorCount)
            return Corrupt("FAT sector " + std::to_string(location) + " lies outside the file", where);
        if (claimed[location])
            return Corrupt("FAT sector " + std::to_string(location) + " is listed twice", where);
        claimed[location] = true;
        m_fatLocations.push_back(location);
        return {};
    };
    for (uint32_t i = 0; i < fatCount && i < HEADER_DIFAT_ENTRIES; ++i) {
        if (Error error = claimFatSector(headerDifat[i], 76 + 4 * i))
            return error;
    }
    uint32_t next = difatStart;
    std::vector<uint8_t> sector(m_sectorSize);
    while (m_fatLocations.size() < fatCount) {
        if (next >= m_sectorCount)
            return Corrupt("DIFAT chain ends after " + std::to_string(m_difatLocations.size()) +
                           " sectors, before all " + std::to_string(fatCount) + " FAT sectors are listed", 68);
        if (claimed[next])
            return Corrupt("DIFAT chain meets sector " + std::to_string(next) + " twice", int64_t(sectorOffset(next)));
        claimed[next] = true;
        m_difatLocations.push_back(next);
        if (Error error = ioRead(sectorOffset(next), sector.data(), m_sectorSize))
            return error;
        m_committedDifatHashes.push_back(HashSector(sector.data(), m_sectorSize));
        for (uint32_t i = 0; i + 1 < m_entriesPerSector && m_fatLocations.size() < fatCount; ++i) {
            if (Error error = claimFatSector(LoadU32LE(&sector[4 * i]), int64_t(sectorOffset(next) + 4 * i)))
                return error;
        }
        next = LoadU32LE(&sector[m_sectorSize - 4]);
    }
    (void)difatCount; // the chain is followed as far as the FAT needs

    // FAT sectors mostly lie in runs: neighbours are read together.
    m_fat.assign(size_t(fatCount) * m_entriesPerSector, FREE_SECTOR);
    const uint32_t perRead = std::max<uint32_t>(1, uint32_t(TABLE_READ_BYTES / m_sectorSize));
    std::vector<uint8_t> run;
    for (uint32_t k = 0; k < fatCount;) {
        uint32_t count = 1;
        while (k + count < fatCount && count < perRead && m_fatLocations[k + count] == m_fatLocations[k] + count)
            ++count;
        run.resize(size_t(count) * m_sectorSize);
        if (Error error = ioRead(sectorOffset(m_fatLocations[k]), run.data(), run.size()))
            return error;
        for (uint32_t i = 0; i < count; ++i, ++k) {
            const uint8_t* bytes = run.data() + size_t(i) * m_sectorSize;
            m_committedFatHashes.push_back(HashSector(bytes, m_sectorSize));
            LoadEntries(bytes, m_fat, size_t(k) * m_entriesPerSector, m_entriesPerSector);
        }
    }
    m_fat.resize(m_sectorCount, FREE_SECTOR);

    if (Error error = walkChain(directoryStart, UINT64_MAX, claimed, m_directoryChain, "directory"))
        return error;
    if (m_directoryChain.empty())
        return Corrupt("file has no directory", 48);
    std::vector<uint8_t> directory(m_directoryChain.size() * size_t(m_sectorSize));
    if (Error error = readChain(m_directoryChain, 0, directory.data(), directory.size()))
        return error;
    std::vector<uint32_t> starts;
    if (Error error = parseDirectory(directory, starts))
        return error;

    std::vector<uint8_t> miniFatBytes;
    if (miniFatStart != END_OF_CHAIN) {
        if (Error error = walkChain(miniFatStart, UINT64_MAX, claimed, m_miniFatChain, "mini FAT"))
            return error;
        miniFatBytes.resize(m_miniFatChain.size() * size_t(m_sectorSize));
        if (Error error = readChain(m_miniFatChain, 0, miniFatBytes.data(), miniFatBytes.size()))
            return error;
    }

    // The mini stream is the root's data.
    DirectoryEntry& root = m_entries[0];
    if (root.size > uint64_t(m_sectorCount) * m_sectorSize)
        return Corrupt("mini stream is larger than the file", 120);
    const uint64_t rootSectors = (root.size + m_sectorSize - 1) / m_sectorSize;
    if (Error error = walkChain(starts[0], rootSectors, claimed, root.chain, "mini stream"))
        return error;
    const uint64_t miniSectors = (root.size + MINI_SECTOR_BYTES - 1) / MINI_SECTOR_BYTES;
    root.size = miniSectors * MINI_SECTOR_BYTES;
    m_miniFat.assign(miniSectors, FREE_SECTOR);
    for (uint64_t i = 0; i < miniSectors && 4 * i + 4 <= miniFatBytes.size(); ++i)
        m_miniFat[i] = LoadU32LE(&miniFatBytes[4 * i]);

    std::vector<bool> miniClaimed(miniSectors, false);
    for (uint32_t id = 1; id < m_entries.size(); ++id) {
        DirectoryEntry& entry = m_entries[id];
        if (entry.type != ENTRY_STREAM)
            continue;
        // The stream's name goes into a message only: made for every
        // stream it was a good part of opening a large library.
        auto named = [&](Error error) {
            return Error(error.code, "stream " + Describe(entry.name) + error.message.substr(STREAM_WORD.size()),
                         error.offset);
        };
        if (entry.size < MINI_STREAM_CUTOFF) {
            entry.mini = true;
            const uint64_t needed = (entry.size + MINI_SECTOR_BYTES - 1) / MINI_SECTOR_BYTES;
            if (Error error = walkMiniChain(starts[id], needed, miniClaimed, entry.chain, STREAM_WORD.data()))
                return named(error);
        } else {
            if (entry.size > uint64_t(m_sectorCount) * m_sectorSize)
                return named(Corrupt(std::string(STREAM_WORD) + " is larger than the file"));
            const uint64_t needed = (entry.size + m_sectorSize - 1) / m_sectorSize;
            if (Error error = walkChain(starts[id], needed, claimed, entry.chain, STREAM_WORD.data()))
                return named(error);
            entry.placement = entry.size > smallStreamBytes() ? Placement::Bulk : Placement::Cold;
        }
    }

    // What the committed state uses: every claimed sector and, to be safe,
    // every sector the FAT does not call free.
    m_committedUsed.assign(m_sectorCount, false);
    for (uint32_t s = 0; s < m_sectorCount; ++s) {
        if (claimed[s] || m_fat[s] != FREE_SECTOR)
            m_committedUsed[s] = true;
        else if (s != rangeLockSector())
            m_reusable.insert(m_reusable.end(), s);
    }
    m_fatDirty.assign((m_sectorCount + m_entriesPerSector - 1) / m_entriesPerSector, false);
    m_difatDirty.assign(m_difatLocations.size(), false);
    m_entryDirty.assign(m_directoryChain.size(), false);
    m_miniFatDirty.assign(m_miniFatChain.size(), false);
    if (m_fatLocations.size() < m_fatDirty.size()) // the FAT does not cover the whole file
        m_fatDirty.resize(m_fatLocations.size());
    for (uint32_t s = 0; s < miniSectors; ++s) {
        if (!miniClaimed[s]) {
            if (m_writable)
                setMiniFat(s, FREE_SECTOR);
            m_miniFree.insert(m_miniFree.end(), s);
        }
    }
    if (m_writable) {
        // Chains may run on past what their sizes need; end them where we do.
        for (DirectoryEntry& entry : m_entries) {
            if (entry.chain.empty())
                continue;
            if (entry.mini)
                setMiniFat(entry.chain.back(), END_OF_CHAIN);
            else
                setFat(entry.chain.back(), END_OF_CHAIN);
        }
    }
    return {};
}

Error CompoundFileState::walkChain(uint32_t start, uint64_t needed, std::vector<bool>& claimed,
                                   std::vector<uint32_t>& out, const char* what) const
{
    out.clear();
    if (needed != UINT64_MAX)
        out.reserve(size_t(std::min<uint64_t>(needed, m_sectorCount))); // a longer chain fails below
    uint32_t sector = start;
    for (uint64_t i = 0; i < needed; ++i) {
        if (needed == UINT64_MAX && sector == END_OF_CHAIN)
            break;
        if (sector >= m_sectorCount) {
            if (needed == UINT64_MAX)
                return Corrupt(std::string(what) + " chain runs into a free or special sector after " +
                               std::to_string(i) + " sectors");
            if (sector == END_OF_CHAIN || sector == FREE_SECTOR)
                return Corrupt(std::string(what) + " chain ends after " + std::to_string(i) + " of " +
                               std::to_string(needed) + " sectors");
            return Corrupt(std::string(what) + " chain points outside the file (sector " + std::to_string(sector) +
                           ")");
        }
        if (claimed[sector])
            return Corrupt(std::string(what) + " chain meets sector " + std::to_string(sector) +
                               " that is already in use (a loop or a shared sector)",
                           int64_t(sectorOffset(sector)));
        claimed[sector] = true;
        out.push_back(sector);
        sector = m_fat[sector];
    }
    return {};
}

Error CompoundFileState::walkMiniChain(uint32_t start, uint64_t needed, std::vector<bool>& claimed,
                                       std::vector<uint32_t>& out, const char* what) const
{
    out.clear();
    out.reserve(size_t(std::min<uint64_t>(needed, m_miniFat.size())));
    uint32_t sector = start;
    for (uint64_t i = 0; i < needed; ++i) {
        if (sector >= m_miniFat.size())
            return Corrupt(std::string(what) + " mini chain leaves the mini stream after " + std::to_string(i) +
                           " of " + std::to_string(needed) + " mini sectors");
        if (claimed[sector])
            return Corrupt(std::string(what) + " mini chain meets mini sector " + std::to_string(sector) +
                           " that is already in use (a loop or a shared sector)");
        claimed[sector] = true;
        out.push_back(sector);
        sector = m_miniFat[sector];
    }
    return {};
}

Error CompoundFileState::parseDirectory(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& starts)
{
    const size_t count = bytes.size() / DIRECTORY_ENTRY_BYTES;
    m_entries.assign(count, DirectoryEntry{});
    starts.assign(count, END_OF_CHAIN);
    auto entryOffset = [&](size_t id) -> int64_t {
        const size_t perSector = m_sectorSize / DIRECTORY_ENTRY_BYTES;
        return int64_t(sectorOffset(m_directoryChain[id / perSector]) + (id % perSector) * DIRECTORY_ENTRY_BYTES);
    };
    for (size_t id = 0; id < count; ++id) {
        ByteCursor cursor(bytes.data() + id * DIRECTORY_ENTRY_BYTES, DIRECTORY_ENTRY_BYTES);
        DirectoryEntry& entry = m_entries[id];
        entry.generation = m_nextGeneration++;
        const uint8_t* nameBytes = cursor.current();
        cursor.skip(64);
        const uint16_t nameLength = cursor.u16le();
        entry.type = cursor.u8();
        entry.color = cursor.u8();
        entry.left = cursor.u32le();
        entry.right = cursor.u32le();
        entry.child = cursor.u32le();
        cursor.readBytes(entry.clsid, 16);
        entry.stateBits = cursor.u32le();
        entry.created = cursor.u64le();
        entry.modified = cursor.u64le();
        starts[id] = cursor.u32le();
        entry.size = cursor.u64le();
        if (m_version == 3)
            entry.size &= 0xFFFFFFFFull;
        if (entry.type == ENTRY_UNUSED)
            continue;
        if (nameLength > 64 || nameLength % 2 != 0)
            return Corrupt("directory entry " + std::to_string(id) + " has a bad name length", entryOffset(id) + 64);
        for (size_t i = 0; i + 1 < nameLength / 2u; ++i) {
            const char16_t unit = static_cast<char16_t>(LoadU16LE(nameBytes + 2 * i));
            if (unit == 0)
                break; // the name ends at its NUL whatever the length says
            entry.name.push_back(unit);
        }
    }
    if (count == 0 || m_entries[0].type != ENTRY_ROOT)
        return Corrupt("first directory entry is not the root");

    // Walk the trees from the root; every entry may be met once. Each tree
    // is walked in order, which a sound file keeps in the format's name
    // order: the names then go into the storage's map at its end, without
    // a search (a tree out of order only costs the searches).
    std::vector<bool> visited(count, false);
    visited[0] = true;
    std::vector<uint32_t> storages{0};
    std::vector<uint32_t> nodes; // entries whose left side is walked, to take in order
    auto goLeft = [&](uint32_t id) -> Error {
        for (; id != NO_ENTRY; id = m_entries[id].left) {
            if (id >= count)
                return Corrupt("directory tree points to entry " + std::to_string(id) + " of " +
                               std::to_string(count));
            if (visited[id])
                return Corrupt("directory tree meets entry " + std::to_string(id) + " twice", entryOffset(id));
            visited[id] = true;
            const DirectoryEntry& entry = m_entries[id];
            if (entry.type != ENTRY_STREAM && entry.type != ENTRY_STORAGE)
                return Corrupt("directory entry " + std::to_string(id) + " in a tree has type " +
                                   std::to_string(entry.type), entryOffset(id) + 66);
            if (entry.name.empty())
                return Corrupt("directory entry " + std::to_string(id) + " has no name", entryOffset(id));
            nodes.push_back(id);
        }
        return {};
    };
    while (!storages.empty()) {
        const uint32_t storage = storages.back();
        storages.pop_back();
        auto& children = m_entries[storage].children;
        nodes.clear();
        if (Error error = goLeft(m_entries[storage].child))
            return error;
        while (!nodes.empty()) {
            const uint32_t id = nodes.back();
            nodes.pop_back();
            DirectoryEntry& entry = m_entries[id];
            const size_t before = children.size();
            children.emplace_hint(children.end(), ElementName::Upper(entry.name), id);
            if (children.size() == before)
                return Corrupt("storage holds two elements named " + Describe(entry.name), entryOffset(id));
            entry.parent = storage;
            if (entry.type == ENTRY_STORAGE)
                storages.push_back(id);
            if (Error error = goLeft(entry.right))
                return error;
        }
    }
    for (uint32_t id = static_cast<uint32_t>(count); id-- > 1;) {
        if (!visited[id]) {
            m_entries[id] = DirectoryEntry{};
            m_entries[id].generation = m_nextGeneration++;
            m_unusedEntries.push_back(id);
        }
    }
    return {};
}

// ---------------------------------------------------------------- state

Error CompoundFileState::usable() const
{
    if (!m_io)
        return Error(ErrorCode::InvalidArgument, "compound file is closed");
    if (m_overwritten)
        return m_overwrittenError;
    if (m_broken)
        return Error(ErrorCode::IoError, "the system could not make an earlier write to the compound file durable; "
                                         "it must be reopened");
    return {};
}

Error CompoundFileState::writableCheck() const
{
    if (Error error = usable())
        return error;
    if (!m_writable)
        return Error(ErrorCode::AccessDenied, "compound file is open read-only");
    return {};
}

void CompoundFileState::close()
{
    m_io.reset();
    m_pending.clear();
}

Error CompoundFileState::fail(Error error)
{
    if (error.code != ErrorCode::Conflict) // a changed file has a state of its own (m_overwritten)
        m_broken = true;
    return error;
}

Error CompoundFileState::checkEntry(uint32_t id, uint64_t generation, bool wantStorage) const
{
    if (Error error = usable())
        return error;
    if (id >= m_entries.size() || m_entries[id].generation != generation || m_entries[id].type == ENTRY_UNUSED)
        return Error(ErrorCode::NotFound, "element was removed");
    const bool isStorage = m_entries[id].type != ENTRY_STREAM;
    if (isStorage != wantStorage)
        return Error(ErrorCode::InvalidArgument, "element is not a " + std::string(wantStorage ? "storage" : "stream"));
    return {};
}

uint32_t CompoundFileState::findChild(uint32_t storage, const std::u16string& name) const
{
    const auto& children = m_entries[storage].children;
    const auto found = children.find(ElementName::Upper(name));
    return found == children.end() ? NO_ENTRY : found->second;
}

bool CompoundFileState::contains(uint32_t ancestor, uint32_t element) const
{
    for (uint32_t id = element; id != NO_ENTRY && id < m_entries.size(); id = m_entries[id].parent) {
        if (id == ancestor)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- sectors

void CompoundFileState::setFat(uint32_t sector, uint32_t value)
{
    if (m_fat[sector] == value)
        return;
    m_fat[sector] = value;
    markFatDirty(sector / m_entriesPerSector);
}

void CompoundFileState::freeSector(uint32_t sector)
{
    setFat(sector, FREE_SECTOR);
    if (m_committedUsed[sector])
        m_pendingFree.push_back(sector);
    else
        m_reusable.insert(sector);
}

Error CompoundFileState::resizeChain(std::vector<uint32_t>& chain, size_t sectors, Placement placement)
{
    if (chain.size() > sectors) {
        while (chain.size() > sectors) {
            freeSector(chain.back());
            chain.pop_back();
        }
        if (!chain.empty())
            setFat(chain.back(), END_OF_CHAIN);
    }
    while (chain.size() < sectors) {
        const uint32_t sector = allocateSector(chain.empty() ? FREE_SECTOR : chain.back() + 1, placement);
        if (sector == FREE_SECTOR)
            return Error(ErrorCode::OutOfMemory, "compound file has no room for more sectors");
        if (!chain.empty())
            setFat(chain.back(), sector);
        chain.push_back(sector);
    }
    return {};
}

Error CompoundFileState::readChain(const std::vector<uint32_t>& chain, uint64_t offset, void* buffer, size_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    const uint64_t mask = m_sectorSize - 1;
    while (count > 0) {
        size_t index = size_t(offset >> m_sectorShift);
        const uint64_t start = sectorOffset(chain[index]) + (offset & mask);
        size_t run = std::min<uint64_t>(count, m_sectorSize - (offset & mask));
        while (run < count && index + 1 < chain.size() && chain[index + 1] == chain[index] + 1) {
            ++index;
            run = std::min<uint64_t>(count, run + m_sectorSize);
        }
        if (Error error = ioRead(start, out, run))
            return error;
        out += run;
        offset += run;
        count -= run;
    }
    return {};
}

Error CompoundFileState::writeChain(std::vector<uint32_t>& chain, uint64_t offset, const void* data, size_t count,
                                   Placement placement)
{
    const auto* in = static_cast<const uint8_t*>(data);
    const uint64_t mask = m_sectorSize - 1;
    while (count > 0) {
        const size_t index = size_t(offset >> m_sectorShift);
        const uint32_t within = uint32_t(offset & mask);
        const size_t piece = std::min<uint64_t>(count, m_sectorSize - within);
        const uint32_t sector = chain[index];
        if (m_committedUsed[sector]) {
            // The committed state still needs this sector: put the new
            // content into a fresh one and link that in instead.
            if (Error error = moveSector(chain, index, placement, within, in, piece))
                return error;
        } else if (Error error = ioWrite(sectorOffset(sector) + within, in, piece)) {
            return error;
        }
        in += piece;
        offset += piece;
        count -= piece;
    }
    return {};
}

Error CompoundFileState::moveSector(std::vector<uint32_t>& chain, size_t index, Placement placement,
                                    uint32_t within, const uint8_t* piece, size_t count)
{
    const uint32_t sector = chain[index];
    const uint32_t fresh = allocateSector(index > 0 ? chain[index - 1] + 1 : FREE_SECTOR, placement);
    if (fresh == FREE_SECTOR)
        return Error(ErrorCode::OutOfMemory, "compound file has no room for more sectors");
    if (count < m_sectorSize) {
        std::vector<uint8_t> copy(m_sectorSize);
        if (Error error = ioRead(sectorOffset(sector), copy.data(), m_sectorSize))
            return error;
        if (count > 0)
            std::memcpy(copy.data() + within, piece, count);
        if (Error error = ioWrite(sectorOffset(fresh), copy.data(), m_sectorSize))
            return error;
    } else if (Error error = ioWrite(sectorOffset(fresh), piece, count)) {
        return error;
    }
    setFat(fresh, m_fat[sector]);
    if (index > 0)
        setFat(chain[index - 1], fresh);
    chain[index] = fresh;
    freeSector(sector);
    return {};
}

// ---------------------------------------------------------------- mini stream

void CompoundFileState::setMiniFat(uint32_t sector, uint32_t value)
{
    if (m_miniFat[sector] == value)
        return;
    m_miniFat[sector] = value;
    const size_t k = size_t(sector) * 4 / m_sectorSize;
    if (k >= m_miniFatDirty.size())
        m_miniFatDirty.resize(k + 1, false);
    m_miniFatDirty[k] = true;
}

Error CompoundFileState::allocateMiniSector(uint32_t preferred, uint32_t& out)
{
    const uint32_t count = static_cast<uint32_t>(m_miniFat.size());
    if (preferred < count && m_miniFat[preferred] == FREE_SECTOR) {
        out = preferred;
        m_miniFree.erase(preferred);
    } else if (preferred == count || m_miniFree.empty()) {
        if (count >= MAX_REGULAR_SECTOR)
            return Error(ErrorCode::OutOfMemory, "mini stream is full");
        DirectoryEntry& root = m_entries[0];
        const uint64_t newSize = uint64_t(count + 1) * MINI_SECTOR_BYTES;
        if (Error error = resizeChain(root.chain, size_t((newSize + m_sectorSize - 1) / m_sectorSize), Placement::Low))
            return error;
        root.size = newSize;
        markEntryDirty(0);
        m_miniFat.push_back(FREE_SECTOR);
        out = count;
    } else {
        auto found = m_miniFree.lower_bound(preferred == FREE_SECTOR ? 0 : preferred);
        if (found == m_miniFree.end())
            found = m_miniFree.begin();
        out = *found;
        m_miniFree.erase(found);
    }
    setMiniFat(out, END_OF_CHAIN);
    return {};
}

void CompoundFileState::freeMiniSector(uint32_t sector)
{
    setMiniFat(sector, FREE_SECTOR);
    m_miniFree.insert(sector);
}

Error CompoundFileState::resizeMiniChain(std::vector<uint32_t>& chain, size_t sectors)
{
    if (chain.size() > sectors) {
        while (chain.size() > sectors) {
            freeMiniSector(chain.back());
            chain.pop_back();
        }
        if (!chain.empty())
            setMiniFat(chain.back(), END_OF_CHAIN);
    }
    while (chain.size() < sectors) {
        uint32_t sector = 0;
        if (Error error = allocateMiniSector(chain.empty() ? FREE_SECTOR : chain.back() + 1, sector))
            return error;
        if (!chain.empty())
            setMiniFat(chain.back(), sector);
        chain.push_back(sector);
    }
    return {};
}

Error CompoundFileState::readMini(const std::vector<uint32_t>& chain, uint64_t offset, void* buffer, size_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    return ForEachMiniRun(chain, offset, count, [&](uint64_t start, size_t done, size_t run) {
        return readChain(m_entries[0].chain, start, out + done, run);
    });
}

Error CompoundFileState::writeMini(const std::vector<uint32_t>& chain, uint64_t offset, const void* data,
                                   size_t count)
{
    const auto* in = static_cast<const uint8_t*>(data);
    std::vector<uint32_t>& sectors = m_entries[0].chain;
    const uint32_t first = sectors.empty() ? END_OF_CHAIN : sectors[0];
    Error error = ForEachMiniRun(chain, offset, count, [&](uint64_t start, size_t done, size_t run) {
        return writeChain(sectors, start, in + done, run, Placement::Low);
    });
    if (!sectors.empty() && sectors[0] != first)
        markEntryDirty(0); // the mini stream starts elsewhere now
    return error;
}

// ---------------------------------------------------------------- streams

Error CompoundFileState::readStream(uint32_t id, uint64_t offset, void* buffer, size_t count, size_t& done)
{
    done = 0;
    const DirectoryEntry& entry = m_entries[id];
    if (offset >= entry.size || count == 0)
        return {};
    const size_t length = size_t(std::min<uint64_t>(count, entry.size - offset));
    Error error = entry.mini ? readMini(entry.chain, offset, buffer, length)
                             : readChain(entry.chain, offset, buffer, length);
    if (error)
        return error;
    done = length;
    return {};
}

Error CompoundFileState::writeStream(uint32_t id, uint64_t offset, const void* data, size_t count)
{
    if (Error error = writableCheck())
        return error;
    if (count == 0)
        return {};
    if (count > UINT64_MAX - offset)
        return Error(ErrorCode::InvalidArgument, "write past the largest stream size");
    const uint64_t end = offset + count;
    if (end > m_entries[id].size) {
        if (Error error = setStreamSize(id, end, offset))
            return error;
    }
    DirectoryEntry& entry = m_entries[id];
    if (offset < entry.size && entry.placement == Placement::Cold)
        entry.placement = Placement::Low; // overwritten: it will be again
    const uint32_t first = entry.chain.empty() ? END_OF_CHAIN : entry.chain[0];
    Error error = entry.mini ? writeMini(entry.chain, offset, data, count)
                             : writeChain(entry.chain, offset, data, count, entry.placement);
    // A write that ends the stream mid-sector fills the rest of that sector
    // with zeros (bytes past a stream's end mean nothing), so that the next
    // stream's sectors join the same gathered write instead of each stream
    // costing a write and a look at the file of its own.
    if (!error && !entry.mini && end == entry.size && (end & (m_sectorSize - 1)) != 0 && !m_pending.empty()) {
        const uint32_t last = entry.chain.back();
        const uint64_t tail = sectorOffset(last) + (end & (m_sectorSize - 1));
        if (!m_committedUsed[last] && m_pendingOffset + m_pending.size() == tail) {
            m_pending.resize(m_pending.size() + size_t(m_sectorSize - (end & (m_sectorSize - 1))), 0);
            m_writtenEnd = std::max(m_writtenEnd, m_pendingOffset + m_pending.size());
        }
    }
    // The entry records the size and the first sector only: a write inside
    // the stream that kept both leaves its directory sector as it is.
    if (!m_entries[id].chain.empty() && m_entries[id].chain[0] != first)
        markEntryDirty(id);
    return error ? fail(error) : Error();
}

Error CompoundFileState::resizeStream(uint32_t id, uint64_t size)
{
    if (Error error = writableCheck())
        return error;
    return setStreamSize(id, size, size);
}

void CompoundFileState::freeStreamData(DirectoryEntry& entry)
{
    for (uint32_t sector : entry.chain) {
        if (entry.mini)
            freeMiniSector(sector);
        else
            freeSector(sector);
    }
    entry.chain.clear();
}

Error CompoundFileState::makeBulk(uint32_t id)
{
    DirectoryEntry& entry = m_entries[id];
    entry.placement = Placement::Bulk;
    if (entry.mini)
        return {};
    for (size_t index = 0; index < entry.chain.size(); ++index) {
        if (entry.chain[index] < zoneEnd()) {
            if (Error error = moveSector(entry.chain, index, Placement::Bulk, 0, nullptr, 0))
                return error;
        }
    }
    return {};
}

Error CompoundFileState::setStreamSize(uint32_t id, uint64_t size, uint64_t zeroUpTo)
{
    const uint64_t oldSize = m_entries[id].size;
    if (size == oldSize)
        return {};
    if (m_version == 3 && size > VERSION3_MAX_STREAM)
        return Error(ErrorCode::Unsupported, "a stream of a version 3 compound file holds less than 4 GiB "
                                                "(new files, such as a library its categories are exported to, "
                                                "are version 4, without that limit)");
    if (size > (uint64_t(MAX_REGULAR_SECTOR) << m_sectorShift))
        return Error(ErrorCode::Unsupported, "stream too large");
    const bool mini = size < MINI_STREAM_CUTOFF;
    markEntryDirty(id);
    if (size == 0) {
        m_entries[id].placement = Placement::Low; // emptied to be written again
    } else if (m_entries[id].placement != Placement::Bulk &&
               (size > smallStreamBytes() || (oldSize > 0 && zeroUpTo >= oldSize && size > oldSize))) {
        // Large, or growing at its end (the pieces of a thumbnail or content
        // stream follow one another): its data keeps out of the zone.
        if (Error error = makeBulk(id))
            return fail(error);
    }
    if (mini != m_entries[id].mini && !m_entries[id].chain.empty()) {
        // Move the bytes that stay between the mini stream and sectors.
        std::vector<uint8_t> kept(size_t(std::min(oldSize, size)));
        size_t done = 0;
        if (Error error = readStream(id, 0, kept.data(), kept.size(), done))
            return fail(error);
        freeStreamData(m_entries[id]);
        m_entries[id].mini = mini;
        m_entries[id].size = 0;
        Error error = mini ? resizeMiniChain(m_entries[id].chain, size_t((size + MINI_SECTOR_BYTES - 1) / MINI_SECTOR_BYTES))
                           : resizeChain(m_entries[id].chain, size_t((size + m_sectorSize - 1) / m_sectorSize),
                                         m_entries[id].placement);
        if (error)
            return fail(error);
        DirectoryEntry& entry = m_entries[id];
        entry.size = size;
        if (!kept.empty()) {
            error = mini ? writeMini(entry.chain, 0, kept.data(), kept.size())
                         : writeChain(entry.chain, 0, kept.data(), kept.size(), entry.placement);
            if (error)
                return fail(error);
        }
    } else {
        DirectoryEntry& entry = m_entries[id];
        entry.mini = mini;
        Error error = mini ? resizeMiniChain(entry.chain, size_t((size + MINI_SECTOR_BYTES - 1) / MINI_SECTOR_BYTES))
                           : resizeChain(entry.chain, size_t((size + m_sectorSize - 1) / m_sectorSize),
                                         entry.placement);
        if (error)
            return fail(error);
        m_entries[id].size = size;
    }
    if (size > oldSize) {
        const uint64_t zeroEnd = std::min(size, std::max(oldSize, zeroUpTo));
        if (Error error = zeroRange(id, oldSize, zeroEnd))
            return fail(error);
    }
    return {};
}

Error CompoundFileState::zeroRange(uint32_t id, uint64_t from, uint64_t to)
{
    static const std::vector<uint8_t> zeros(ZERO_CHUNK, 0);
    while (from < to) {
        size_t piece = size_t(std::min<uint64_t>(to - from, ZERO_CHUNK));
        DirectoryEntry& entry = m_entries[id];
        if (!entry.mini) {
            // A sector the file never held bytes for reads as zeros already
            // (invariant 8): a stream grows over a gap without writing it.
            const size_t index = size_t(from >> m_sectorShift);
            const uint64_t sectorEnd = uint64_t(index + 1) << m_sectorShift;
            if (knownZero(entry.chain[index])) {
                from = std::min(to, sectorEnd);
                continue;
            }
            // Zeros go up to the next sector that needs none.
            size_t last = index;
            while (last + 1 < entry.chain.size() && (uint64_t(last + 1) << m_sectorShift) < from + piece &&
                   !knownZero(entry.chain[last + 1]))
                ++last;
            piece = size_t(std::min<uint64_t>(piece, (uint64_t(last + 1) << m_sectorShift) - from));
        }
        Error error = entry.mini ? writeMini(entry.chain, from, zeros.data(), piece)
                                 : writeChain(entry.chain, from, zeros.data(), piece, entry.placement);
        if (error)
            return error;
        from += piece;
    }
    return {};
}

// ---------------------------------------------------------------- elements

void CompoundFileState::markEntryDirty(uint32_t id)
{
    const size_t k = size_t(id) * DIRECTORY_ENTRY_BYTES / m_sectorSize;
    if (k >= m_entryDirty.size())
        m_entryDirty.resize(k + 1, false);
    m_entryDirty[k] = true;
}

uint32_t CompoundFileState::newEntry()
{
    if (m_unusedEntries.empty()) {
        // Grow the directory by one sector's worth of entries.
        const uint32_t perSector = m_sectorSize / DIRECTORY_ENTRY_BYTES;
        const uint32_t first = static_cast<uint32_t>(m_entries.size());
        m_entries.resize(first + perSector);
        for (uint32_t id = first + perSector; id-- > first;) {
            m_entries[id].generation = m_nextGeneration++;
            m_unusedEntries.push_back(id);
        }
        markEntryDirty(first);
    }
    const uint32_t id = m_unusedEntries.back();
    m_unusedEntries.pop_back();
    m_entries[id] = DirectoryEntry{};
    m_entries[id].generation = m_nextGeneration++;
    markEntryDirty(id);
    return id;
}

Error CompoundFileState::createElement(uint32_t storage, const std::u16string& name, uint8_t type, uint32_t& out,
                                      bool replaces)
{
    if (Error error = writableCheck())
        return error;
    if (!ElementName::IsValidNewName(name))
        return Error(ErrorCode::InvalidArgument, "bad element name " + Describe(name) +
                                                     " (1 to 31 characters, none of / \\ : !)");
    if (findChild(storage, name) != NO_ENTRY)
        return Error(ErrorCode::AlreadyExists, "element " + Describe(name) + " exists");
    const uint32_t id = newEntry();
    DirectoryEntry& entry = m_entries[id];
    entry.name = name;
    entry.type = type;
    entry.parent = storage;
    if (replaces)
        entry.placement = Placement::Low;
    m_entries[storage].children.emplace(ElementName::Upper(name), id);
    m_treeDirty.insert(storage);
    out = id;
    return {};
}

Error CompoundFileState::destroyElement(uint32_t storage, uint32_t element)
{
    if (Error error = writableCheck())
        return error;
    m_entries[storage].children.erase(ElementName::Upper(m_entries[element].name));
    m_treeDirty.insert(storage);
    std::vector<uint32_t> pending{element};
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        DirectoryEntry& entry = m_entries[id];
        for (const auto& child : entry.children)
            pending.push_back(child.second);
        freeStreamData(entry);
        m_treeDirty.erase(id);
        m_entries[id] = DirectoryEntry{};
        m_entries[id].generation = m_nextGeneration++;
        m_unusedEntries.push_back(id);
        markEntryDirty(id);
    }
    return {};
}

Error CompoundFileState::renameElement(uint32_t storage, uint32_t element, const std::u16string& newName)
{
    if (Error error = writableCheck())
        return error;
    if (!ElementName::IsValidNewName(newName))
        return Error(ErrorCode::InvalidArgument, "bad element name " + Describe(newName) +
                                                     " (1 to 31 characters, none of / \\ : !)");
    const uint32_t other = findChild(storage, newName);
    if (other != NO_ENTRY && other != element)
        return Error(ErrorCode::AlreadyExists, "element " + Describe(newName) + " exists");
    auto& children = m_entries[storage].children;
    children.erase(ElementName::Upper(m_entries[element].name));
    m_entries[element].name = newName;
    children.emplace(ElementName::Upper(newName), element);
    m_treeDirty.insert(storage);
    markEntryDirty(element);
    return {};
}

void CompoundFileState::rebuildTree(uint32_t storage)
{
    DirectoryEntry& holder = m_entries[storage];
    if (holder.type != ENTRY_STORAGE && holder.type != ENTRY_ROOT)
        return;
    std::vector<uint32_t> sorted;
    sorted.reserve(holder.children.size());
    for (const auto& child : holder.children)
        sorted.push_back(child.second);
    const size_t count = sorted.size();
    // The links as they stand (as last written, or as set since by an
    // entry's creation, which marked it already), the storage's last.
    struct TreeLinks {
        uint32_t left, right, child;
        uint8_t color;
    };
    std::vector<TreeLinks> links;
    links.reserve(count + 1);
    for (size_t i = 0; i <= count; ++i) {
        const DirectoryEntry& entry = m_entries[i < count ? sorted[i] : storage];
        links.push_back({entry.left, entry.right, entry.child, entry.color});
    }
    // A tree split at the middle has its nulls at depths maxDepth and
    // maxDepth + 1 only; with the deepest level red (unless that level is
    // full) every path holds the same number of black nodes.
    uint32_t maxDepth = 0;
    while ((size_t(2) << maxDepth) <= count)
        ++maxDepth;
    const bool perfect = count + 1 == (size_t(1) << (maxDepth + 1));
    struct Range {
        size_t low, high; // [low, high)
        uint32_t depth;
        uint32_t* link;
    };
    uint32_t root = NO_ENTRY;
    std::vector<Range> ranges{{0, count, 0, &root}};
    while (!ranges.empty()) {
        const Range range = ranges.back();
        ranges.pop_back();
        if (range.low >= range.high) {
            *range.link = NO_ENTRY;
            continue;
        }
        const size_t middle = range.low + (range.high - range.low) / 2;
        const uint32_t id = sorted[middle];
        *range.link = id;
        DirectoryEntry& node = m_entries[id];
        node.color = (range.depth == maxDepth && !perfect) ? 0 : 1;
        ranges.push_back({range.low, middle, range.depth + 1, &node.left});
        ranges.push_back({middle + 1, range.high, range.depth + 1, &node.right});
    }
    m_entries[storage].child = root;
    // Only the entries whose links or colour changed are written again: a
    // stream replaced under its own name (as a library's catalogue is at
    // every save) keeps its place, and the directory of a library with
    // thousands of streams is not rewritten for it.
    for (size_t i = 0; i <= count; ++i) {
        const uint32_t id = i < count ? sorted[i] : storage;
        const DirectoryEntry& entry = m_entries[id];
        const TreeLinks& before = links[i];
        if (entry.left != before.left || entry.right != before.right || entry.child != before.child ||
            entry.color != before.color)
            markEntryDirty(id);
    }
}

// ---------------------------------------------------------------- file I/O

Error CompoundFileState::ioRead(uint64_t offset, void* buffer, size_t count)
{
    if (Error error = flushPending()) {
        if (error.code == ErrorCode::Conflict || m_broken)
            return error;
        // The file refuses writes for now: read what it holds, then what waits.
    }
    size_t done = 0;
    if (Error error = m_io->readAt(offset, buffer, count, &done))
        return error;
    if (done < count) // sectors past the end read as zeros
        std::memset(static_cast<uint8_t*>(buffer) + done, 0, count - done);
    overlayWaitingWrites(offset, static_cast<uint8_t*>(buffer), count);
    return {};
}

void CompoundFileState::overlayWaitingWrites(uint64_t offset, uint8_t* buffer, size_t count) const
{
    auto overlay = [&](uint64_t start, const std::vector<uint8_t>& bytes) {
        const uint64_t from = std::max(offset, start);
        const uint64_t to = std::min(offset + count, start + bytes.size());
        if (from < to)
            std::memcpy(buffer + (from - offset), bytes.data() + (from - start), size_t(to - from));
    };
    for (const WaitingWrite& write : m_unwritten)
        overlay(write.offset, write.bytes);
    overlay(m_pendingOffset, m_pending);
}

Error CompoundFileState::retain(uint64_t offset, const uint8_t* data, size_t count)
{
    if (m_unwrittenBytes + count > MAX_UNWRITTEN_BYTES) {
        m_broken = true;
        return Error(ErrorCode::IoError, "the file refuses writes and more than " +
                                             std::to_string(MAX_UNWRITTEN_BYTES >> 20) +
                                             " MB wait to be written; the compound file must be reopened");
    }
    m_unwritten.push_back({offset, std::vector<uint8_t>(data, data + count)});
    m_unwrittenBytes += count;
    return {};
}

Error CompoundFileState::ioWrite(uint64_t offset, const void* data, size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_writtenEnd = std::max(m_writtenEnd, offset + count); // from now on it may hold these bytes
    if (!m_pending.empty() && offset == m_pendingOffset + m_pending.size() &&
        m_pending.size() + count <= PENDING_LIMIT) {
        m_pending.insert(m_pending.end(), bytes, bytes + count);
        return {};
    }
    if (Error error = flushPending()) {
        if (error.code == ErrorCode::Conflict || m_broken)
            return error;
        // The file refuses writes for now (a full disk): these bytes wait
        // with the others for the next flush (invariant 6).
    }
    if (count >= PENDING_LIMIT) {
        if (!m_unwritten.empty())
            return retain(offset, bytes, count);
        if (Error error = checkFileAsCommitted())
            return error;
        if (m_io->writeAt(offset, data, count))
            return retain(offset, bytes, count);
        return {};
    }
    m_pendingOffset = offset;
    m_pending.assign(bytes, bytes + count);
    return {};
}

Error CompoundFileState::flushPending()
{
    if (m_pending.empty() && m_unwritten.empty())
        return {};
    if (Error error = checkFileAsCommitted())
        return error;
    auto keepPending = [this](Error error) {
        if (!m_pending.empty()) {
            if (Error full = retain(m_pendingOffset, m_pending.data(), m_pending.size()))
                error = full;
            m_pending.clear();
        }
        return error;
    };
    while (!m_unwritten.empty()) {
        WaitingWrite& oldest = m_unwritten.front();
        if (Error error = m_io->writeAt(oldest.offset, oldest.bytes.data(), oldest.bytes.size()))
            return keepPending(error);
        m_unwrittenBytes -= oldest.bytes.size();
        m_unwritten.pop_front();
    }
    if (m_pending.empty())
        return {};
    if (Error error = m_io->writeAt(m_pendingOffset, m_pending.data(), m_pending.size()))
        return keepPending(error);
    m_pending.clear();
    return {};
}

// ---------------------------------------------------------------- the file as committed

Error CompoundFileState::recordCommittedFile()
{
    // The FAT and DIFAT hashes were taken by parse from the sectors it read.
    m_recorded = false;
    m_committedHeader.assign(HEADER_BYTES, 0);
    size_t done = 0;
    if (Error error = m_io->readAt(0, m_committedHeader.data(), HEADER_BYTES, &done))
        return error;
    m_committedFatSectors = m_fatLocations;
    m_committedDifatSectors = m_difatLocations;
    m_committedFatHashes.resize(m_committedFatSectors.size(), 0);
    m_committedDifatHashes.resize(m_committedDifatSectors.size(), 0);
    m_recorded = true;
    return {};
}

void CompoundFileState::recordCommit(const uint8_t* header)
{
    // What this commit wrote is known without reading it back; every table
    // sector that moved was written, and the others kept their places and
    // their contents. Only what was written is touched, so the cost follows
    // the commit, not the file.
    m_committedHeader.assign(header, header + HEADER_BYTES);
    auto update = [](std::vector<uint32_t>& sectors, std::vector<uint64_t>& hashes,
                     const std::vector<uint32_t>& locations,
                     const std::vector<std::pair<size_t, uint64_t>>& written) {
        sectors.resize(locations.size(), FREE_SECTOR);
        hashes.resize(locations.size(), 0);
        for (const auto& [index, hash] : written) {
            if (index < locations.size()) {
                sectors[index] = locations[index];
                hashes[index] = hash;
            }
        }
    };
    update(m_committedFatSectors, m_committedFatHashes, m_fatLocations, m_writtenFatHashes);
    update(m_committedDifatSectors, m_committedDifatHashes, m_difatLocations, m_writtenDifatHashes);
    m_writtenFatHashes.clear();
    m_writtenDifatHashes.clear();
    m_recorded = true;
}

Error CompoundFileState::checkFileAsCommitted()
{
    if (m_overwritten)
        return m_overwrittenError;
    if (!m_recorded || m_checkedForCommit)
        return {}; // a new file before its first commit; or checked by the commit under way
    Error error = m_io->checkLength();
    if (!error) {
        std::vector<uint8_t> header(HEADER_BYTES, 0);
        size_t done = 0;
        if (Error readError = m_io->readAt(0, header.data(), HEADER_BYTES, &done))
            return readError;
        if (header != m_committedHeader)
            error = Error(ErrorCode::Conflict, "the file was changed by another program since it was last saved "
                                               "(its header is not the one written then)");
    }
    if (error.code == ErrorCode::Conflict) {
        // Its sectors are no longer ours: nothing more is read or written.
        m_overwritten = true;
        m_overwrittenError = error;
    }
    return error;
}

Error CompoundFileState::checkReplacedTables(size_t fatFrom, size_t difatFrom)
{
    if (m_overwritten)
        return m_overwrittenError;
    if (!m_recorded)
        return {};
    // The committed copies of the table sectors this commit rewrites must be
    // the ones we wrote: their entries are what we believe the file holds.
    // The sectors it leaves alone are not read, so a commit costs the same
    // in a large file as in a small one.
    std::vector<std::pair<uint32_t, uint64_t>> expected; // committed location, hash
    auto collect = [&](const std::vector<uint32_t>& dirty, size_t from, const std::vector<uint32_t>& sectors,
                       const std::vector<uint64_t>& hashes) {
        for (size_t i = from; i < dirty.size(); ++i) {
            const size_t index = dirty[i];
            if (index < sectors.size() && sectors[index] <= MAX_REGULAR_SECTOR) // else new since the commit
                expected.emplace_back(sectors[index], hashes[index]);
        }
    };
    collect(m_fatDirtyList, fatFrom, m_committedFatSectors, m_committedFatHashes);
    collect(m_difatDirtyList, difatFrom, m_committedDifatSectors, m_committedDifatHashes);
    std::sort(expected.begin(), expected.end());
    // Neighbours (a version 3 DIFAT chain moves as a run) are read together.
    const size_t perRead = std::max<size_t>(1, TABLE_READ_BYTES / m_sectorSize);
    std::vector<uint8_t> run;
    bool differs = false;
    for (size_t i = 0; i < expected.size() && !differs;) {
        size_t count = 1;
        while (i + count < expected.size() && count < perRead &&
               expected[i + count].first == expected[i].first + count)
            ++count;
        run.assign(count * m_sectorSize, 0);
        size_t done = 0;
        if (Error error = m_io->readAt(sectorOffset(expected[i].first), run.data(), run.size(), &done))
            return error;
        for (size_t k = 0; k < count; ++k, ++i)
            differs = differs || HashSector(run.data() + k * m_sectorSize, m_sectorSize) != expected[i].second;
    }
    if (!differs)
        return {};
    m_overwritten = true;
    m_overwrittenError = Error(ErrorCode::Conflict, "the file was changed by another program since it was last "
                                                    "saved (its allocation tables are not the ones written then)");
    return m_overwrittenError;
}

// ---------------------------------------------------------------- commit

Error CompoundFileState::commit()
{
    if (Error error = writableCheck())
        return error;
    if (!hasChanges())
        return {}; // the file already holds this state
    // Invariant 7, and the file must still be the one its path names: a
    // commit into a file that was deleted or replaced would be lost. The
    // tables the changes so far touched are checked before anything is
    // written; those the commit's own bookkeeping adds, before the sync.
    if (Error error = checkFileAsCommitted())
        return error;
    if (Error error = checkReplacedTables(0, 0))
        return error;
    if (Error error = m_io->checkPath())
        return error;
    // The commit's own writes follow within moments: one look at the file
    // serves them all.
    m_checkedForCommit = true;
    const ScopeExit uncheck([this] { m_checkedForCommit = false; });
    const size_t fatChecked = m_fatDirtyList.size();
    const size_t difatChecked = m_difatDirtyList.size();

    // Until the first sync every step can fail and be tried again: what it
    // wrote went to sectors the committed state does not use, and what the
    // file refused waits (invariant 6).
    for (uint32_t storage : m_treeDirty)
        rebuildTree(storage);
    m_treeDirty.clear();
    if (Error error = writeMetadata())
        return error;
    if (Error error = relocateFatAndDifat())
        return error;
    if (Error error = checkReplacedTables(fatChecked, difatChecked))
        return error;
    if (Error error = flushPending())
        return error;
    const uint64_t required = sectorOffset(m_sectorCount);
    if (m_io->size() < required) {
        if (Error error = m_io->resize(required))
            return error;
    }
    // A failed sync may have lost written data without a trace: no retry
    // could trust what the file holds.
    if (Error error = m_io->sync())
        return fail(error);
    uint8_t header[HEADER_BYTES];
    encodeHeader(header);
    if (Error error = m_io->writeAt(0, header, HEADER_BYTES))
        return error;
    if (Error error = m_io->sync())
        return fail(error);
    finishCommit();
    recordCommit(header);
    return {};
}

bool CompoundFileState::hasChanges() const
{
    auto any = [](const std::vector<bool>& flags) { return std::find(flags.begin(), flags.end(), true) != flags.end(); };
    return !m_treeDirty.empty() || !m_allocated.empty() || !m_pendingFree.empty() || !m_fatDirtyList.empty() ||
           !m_difatDirtyList.empty() || any(m_entryDirty) || any(m_miniFatDirty);
}

Error CompoundFileState::writeMetadata()
{
    std::vector<uint8_t> sector(m_sectorSize);

    // Mini FAT.
    const size_t miniFatSectors = (m_miniFat.size() * 4 + m_sectorSize - 1) / m_sectorSize;
    const size_t oldMiniFatSectors = m_miniFatChain.size();
    if (Error error = resizeChain(m_miniFatChain, miniFatSectors, Placement::Low))
        return error;
    m_miniFatDirty.resize(miniFatSectors, false);
    for (size_t k = oldMiniFatSectors; k < miniFatSectors; ++k)
        m_miniFatDirty[k] = true;
    for (size_t k = 0; k < miniFatSectors; ++k) {
        if (!m_miniFatDirty[k])
            continue;
        StoreEntries(sector.data(), m_miniFat, k * m_entriesPerSector, m_entriesPerSector);
        if (Error error = writeChain(m_miniFatChain, uint64_t(k) * m_sectorSize, sector.data(), m_sectorSize, Placement::Low))
            return error;
    }

    // Directory.
    const uint32_t perSector = m_sectorSize / DIRECTORY_ENTRY_BYTES;
    const size_t directorySectors = (m_entries.size() + perSector - 1) / perSector;
    const size_t oldDirectorySectors = m_directoryChain.size();
    if (Error error = resizeChain(m_directoryChain, directorySectors, Placement::Low))
        return error;
    m_entryDirty.resize(directorySectors, false);
    for (size_t k = oldDirectorySectors; k < directorySectors; ++k)
        m_entryDirty[k] = true;
    for (size_t k = 0; k < directorySectors; ++k) {
        if (!m_entryDirty[k])
            continue;
        std::fill(sector.begin(), sector.end(), 0);
        for (uint32_t i = 0; i < perSector; ++i) {
            const size_t id = k * perSector + i;
            uint8_t* out = &sector[i * DIRECTORY_ENTRY_BYTES];
            StoreU32LE(out + 68, NO_ENTRY);
            StoreU32LE(out + 72, NO_ENTRY);
            StoreU32LE(out + 76, NO_ENTRY);
            if (id >= m_entries.size() || m_entries[id].type == ENTRY_UNUSED)
                continue;
            const DirectoryEntry& entry = m_entries[id];
            const size_t units = std::min<size_t>(entry.name.size(), 31);
            for (size_t u = 0; u < units; ++u)
                StoreU16LE(out + 2 * u, entry.name[u]);
            StoreU16LE(out + 64, static_cast<uint16_t>((units + 1) * 2));
            out[66] = entry.type;
            out[67] = entry.color;
            const bool isStorage = entry.type == ENTRY_STORAGE;
            if (entry.type != ENTRY_ROOT) {
                StoreU32LE(out + 68, entry.left);
                StoreU32LE(out + 72, entry.right);
            }
            if (entry.type != ENTRY_STREAM)
                StoreU32LE(out + 76, entry.child);
            std::memcpy(out + 80, entry.clsid, 16);
            StoreU32LE(out + 96, entry.stateBits);
            StoreU64LE(out + 100, entry.created);
            StoreU64LE(out + 108, entry.modified);
            StoreU32LE(out + 116, isStorage ? 0 : (entry.chain.empty() ? END_OF_CHAIN : entry.chain[0]));
            StoreU64LE(out + 120, isStorage ? 0 : entry.size);
        }
        if (Error error = writeChain(m_directoryChain, uint64_t(k) * m_sectorSize, sector.data(), m_sectorSize,
                                     Placement::Low))
            return error;
    }
    return {};
}

void CompoundFileState::markFatDirty(size_t k)
{
    if (k >= m_fatDirty.size())
        m_fatDirty.resize(k + 1, false);
    if (!m_fatDirty[k]) {
        m_fatDirty[k] = true;
        m_fatDirtyList.push_back(static_cast<uint32_t>(k));
    }
}

void CompoundFileState::markDifatDirty(size_t j)
{
    if (j >= m_difatDirty.size())
        m_difatDirty.resize(j + 1, false);
    if (!m_difatDirty[j]) {
        m_difatDirty[j] = true;
        m_difatDirtyList.push_back(static_cast<uint32_t>(j));
    }
}

void CompoundFileState::growFatTables()
{
    const uint32_t perDifat = m_entriesPerSector - 1;
    const size_t needFat = (size_t(m_sectorCount) + m_entriesPerSector - 1) / m_entriesPerSector;
    while (m_fatLocations.size() < needFat) {
        m_fatLocations.push_back(FREE_SECTOR);
        markFatDirty(m_fatLocations.size() - 1);
    }
    const size_t needDifat =
        needFat > HEADER_DIFAT_ENTRIES ? (needFat - HEADER_DIFAT_ENTRIES + perDifat - 1) / perDifat : 0;
    while (m_difatLocations.size() < needDifat) {
        if (!m_difatLocations.empty())
            markDifatDirty(m_difatLocations.size() - 1); // its link to the new one
        m_difatLocations.push_back(FREE_SECTOR);
        markDifatDirty(m_difatLocations.size() - 1);
    }
}

Error CompoundFileState::relocateFatAndDifat()
{
    // Every FAT or DIFAT sector that changed moves to a fresh sector (once
    // per commit); moving marks more FAT entries, and perhaps more DIFAT
    // entries, as changed, so work through both lists until they are done.
    const uint32_t perDifat = m_entriesPerSector - 1;
    std::set<size_t> movedFat, movedDifat;
    size_t nextFat = 0, nextDifat = 0;
    growFatTables();
    while (nextFat < m_fatDirtyList.size() || nextDifat < m_difatDirtyList.size()) {
        if (nextFat < m_fatDirtyList.size()) {
            const size_t k = m_fatDirtyList[nextFat++];
            growFatTables();
            if (k >= m_fatLocations.size() || !movedFat.insert(k).second)
                continue;
            const uint32_t old = m_fatLocations[k];
            if (old != FREE_SECTOR && !m_committedUsed[old])
                continue; // fresh already: rewritten in place
            const uint32_t fresh = allocateTableSector(k);
            if (fresh == FREE_SECTOR)
                return Error(ErrorCode::OutOfMemory, "compound file has no room for its FAT");
            setFat(fresh, FAT_SECTOR);
            if (old != FREE_SECTOR)
                freeSector(old);
            m_fatLocations[k] = fresh;
            if (k >= HEADER_DIFAT_ENTRIES)
                markDifatDirty((k - HEADER_DIFAT_ENTRIES) / perDifat);
            continue;
        }
        const size_t j = m_difatDirtyList[nextDifat++];
        growFatTables();
        if (j >= m_difatLocations.size() || movedDifat.count(j))
            continue;
        if (m_difatLocations[j] != FREE_SECTOR && !m_committedUsed[m_difatLocations[j]]) {
            movedDifat.insert(j); // fresh already: rewritten in place
            continue;
        }
        // Each DIFAT sector names the next, so moving this one rewrites all
        // before it (up to the header, which names the first): the price of
        // copy-on-write in a chain. A version 4 file needs one DIFAT sector
        // per 4 GiB, so the chain stays short.
        for (size_t i = 0; i <= j; ++i) {
            if (!movedDifat.insert(i).second)
                continue;
            markDifatDirty(i);
            const uint32_t old = m_difatLocations[i];
            if (old != FREE_SECTOR && !m_committedUsed[old])
                continue;
            const uint32_t fresh = allocateTableSector(SIZE_MAX);
            if (fresh == FREE_SECTOR)
                return Error(ErrorCode::OutOfMemory, "compound file has no room for its DIFAT");
            setFat(fresh, DIFAT_SECTOR);
            if (old != FREE_SECTOR)
                freeSector(old);
            m_difatLocations[i] = fresh;
        }
    }

    // Write what changed, in file order so that neighbours merge.
    std::vector<std::pair<uint32_t, size_t>> order;
    for (uint32_t k : m_fatDirtyList) {
        if (k < m_fatLocations.size())
            order.emplace_back(m_fatLocations[k], k);
    }
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    std::vector<uint8_t> sector(m_sectorSize);
    m_writtenFatHashes.clear();
    m_writtenDifatHashes.clear();
    for (const auto& [location, k] : order) {
        StoreEntries(sector.data(), m_fat, k * m_entriesPerSector, m_entriesPerSector);
        if (Error error = ioWrite(sectorOffset(location), sector.data(), m_sectorSize))
            return error;
        m_writtenFatHashes.emplace_back(k, HashSector(sector.data(), m_sectorSize));
    }
    order.clear();
    for (uint32_t j : m_difatDirtyList) {
        if (j < m_difatLocations.size())
            order.emplace_back(m_difatLocations[j], j);
    }
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (const auto& [location, j] : order) {
        StoreEntries(sector.data(), m_fatLocations, HEADER_DIFAT_ENTRIES + j * perDifat, perDifat);
        StoreU32LE(&sector[m_sectorSize - 4],
                   j + 1 < m_difatLocations.size() ? m_difatLocations[j + 1] : END_OF_CHAIN);
        if (Error error = ioWrite(sectorOffset(location), sector.data(), m_sectorSize))
            return error;
        m_writtenDifatHashes.emplace_back(j, HashSector(sector.data(), m_sectorSize));
    }
    return {};
}

void CompoundFileState::encodeHeader(uint8_t* header) const
{
    std::memset(header, 0, HEADER_BYTES);
    std::memcpy(header, SIGNATURE, sizeof(SIGNATURE));
    StoreU16LE(header + 24, m_minorVersion);
    StoreU16LE(header + 26, static_cast<uint16_t>(m_version));
    StoreU16LE(header + 28, 0xFFFE);
    StoreU16LE(header + 30, static_cast<uint16_t>(m_sectorShift));
    StoreU16LE(header + 32, 6);
    StoreU32LE(header + 40, m_version == 4 ? static_cast<uint32_t>(m_directoryChain.size()) : 0);
    StoreU32LE(header + 44, static_cast<uint32_t>(m_fatLocations.size()));
    StoreU32LE(header + 48, m_directoryChain.empty() ? END_OF_CHAIN : m_directoryChain[0]);
    StoreU32LE(header + 52, m_transaction);
    StoreU32LE(header + 56, MINI_STREAM_CUTOFF);
    StoreU32LE(header + 60, m_miniFatChain.empty() ? END_OF_CHAIN : m_miniFatChain[0]);
    StoreU32LE(header + 64, static_cast<uint32_t>(m_miniFatChain.size()));
    StoreU32LE(header + 68, m_difatLocations.empty() ? END_OF_CHAIN : m_difatLocations[0]);
    StoreU32LE(header + 72, static_cast<uint32_t>(m_difatLocations.size()));
    for (uint32_t i = 0; i < HEADER_DIFAT_ENTRIES; ++i)
        StoreU32LE(header + 76 + 4 * i, i < m_fatLocations.size() ? m_fatLocations[i] : FREE_SECTOR);
}

void CompoundFileState::finishCommit()
{
    for (uint32_t sector : m_allocated) {
        if (m_fat[sector] != FREE_SECTOR)
            m_committedUsed[sector] = true;
    }
    for (uint32_t sector : m_pendingFree) {
        m_committedUsed[sector] = false;
        m_reusable.insert(sector);
    }
    m_allocated.clear();
    m_pendingFree.clear();
    for (uint32_t k : m_fatDirtyList)
        m_fatDirty[k] = false;
    for (uint32_t j : m_difatDirtyList)
        m_difatDirty[j] = false;
    m_fatDirtyList.clear();
    m_difatDirtyList.clear();
    std::fill(m_entryDirty.begin(), m_entryDirty.end(), false);
    std::fill(m_miniFatDirty.begin(), m_miniFatDirty.end(), false);
}

} // namespace orbica::storage::detail
