// The zip directory layer: walks the central directory of a zip file one
// entry at a time and turns each into a ZipEntryRecord with Windows
// attributes and times. minizip finds the directory (end records, zip64,
// data before the archive) and checks its first record; the records are then
// read from the directory in large blocks, since minizip reads them a byte at
// a time. Where minizip's position cannot be known, the walk goes through it.
//
// The file is opened with orbica::RegularFile and minizip reads it through
// callbacks over it, so a FIFO or device is never opened for reading.
// Only the central directory is read: an entry's compression method does not
// matter (methods minizip cannot decompress are listed like any other), and
// no entry is ever decompressed.
//
// Invariants:
//  1. m_current is the index minizip stands on, or -1 before the first entry.
//  2. m_cachedIndex is -1 or the index whose record m_cached holds.
//  3. m_count is the number of entries the end record announces; GetEntry
//     refuses indexes at or beyond it, and a read failure ends any walk.
#pragma once

#include "OrbicaDecomp/zip/ZipEntryRecord.h"
#include "platform/core/Error.h"
#include "platform/core/RegularFile.h"

#include <cstdint>
#include <memory>
#include <string>

class CZipDirectory {
public:
    // Result codes.
    static constexpr int ZIP_OK = 0;
    static constexpr int ZIP_CORRUPT = 0x700;      // not a zip file, or a directory record cannot be read
    static constexpr int ZIP_READ_ERROR = 0x800;   // the file could not be read
    static constexpr int ZIP_BAD_ARGUMENT = 0x10000; // index below -1 or beyond the last entry

    CZipDirectory();
    ~CZipDirectory();
    CZipDirectory(const CZipDirectory&) = delete;
    CZipDirectory& operator=(const CZipDirectory&) = delete;

    // Opens the file and minizip's directory on it; ZIP_OK or ZIP_CORRUPT
    // (with the reason in error()).
    int Open(const std::string& path);

    // Index -1: a summary record whose index is the entry count. Otherwise the
    // entry's record. Reading in rising order costs one step per entry.
    int GetEntry(int64_t index, ZipEntryRecord& out);

    // The archive comment (converted to UTF-8); false when empty or unreadable.
    bool GetComment(std::string& out);

    int Close();

    int64_t EntryCount() const { return m_count; }
    // The most central records the file has room for.
    uint64_t EntryCapacity() const;
    const orbica::Error& error() const { return m_error; }

    // Windows attributes from the external attributes of a central record.
    static uint32_t AttributesFromExternal(uint32_t external);
    // The modification, access and creation times of an "UT" block (0x5455)
    // in extra, when present; each found time replaces the given value.
    static void ApplyExtendedTimestamp(const uint8_t* extra, size_t size, int64_t& modification,
                                       int64_t& access, int64_t& creation);
    // The modification, access and creation times of an NTFS block (0x000A)
    // in extra, when present; true when one was found.
    static bool ApplyNtfsTimes(const uint8_t* extra, size_t size, int64_t& modification, int64_t& access,
                               int64_t& creation);
    // The sizes of a zip64 block (0x0001) in extra: it holds, in this order,
    // the uncompressed and the compressed size, each only when the 32-bit
    // field of the central record is 0xFFFFFFFF.
    static void ApplyZip64Sizes(const uint8_t* extra, size_t size, uint32_t centralSize, uint32_t centralPackedSize,
                                int64_t& sizeOut, int64_t& packedSizeOut);

private:
    // What a failed walk adds when the end record's count cannot be true.
    std::string ClaimNote() const;
    // Ends the walk at the record of the given index, which cannot be read.
    int FailRecord(int64_t index);
    // Steps minizip to index and reads its record.
    int ReadThroughMinizip(int64_t index, ZipEntryRecord& record);

    struct Reader;                  // minizip's handle and the file it reads
    std::unique_ptr<Reader> m_reader;
    int64_t m_count = 0;            // entries announced by the end record
    uint64_t m_impossibleCount = 0; // the count claimed when the file has no room for it, else 0
    int64_t m_current = -1;         // entry minizip stands on
    int64_t m_cachedIndex = -1;     // index of m_cached, -1 when none
    ZipEntryRecord m_cached;        // the last record produced
    std::string m_emptyComment;     // comment of an archive without entries (no minizip handle then)
    orbica::Error m_error;          // why the last operation failed
};
