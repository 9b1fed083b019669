// Walks the records of a tar stream handed over in pieces of any length and
// adds one listing entry per file, folder or link.
//
// tar header record, 512 bytes (fields read):
//   offset size meaning
//   0      100  name, zero-terminated when shorter
//   124    12   size: octal text, or base-256 when the first byte has bit 7 set
//   136    12   modification time, seconds since 1970, the same encodings
//   148    8    checksum: octal text; the unsigned sum of all 512 bytes with
//               these 8 counted as blanks
//   156    1    type: '5' folder, 'L' GNU long name, 'K' GNU long link name,
//               'x' pax extended header, 'g' pax global header, others entries
//   257    6    magic "ustar\0" (POSIX) or "ustar " (GNU, no prefix field)
//   345    155  POSIX prefix: the path's leading part, joined with "/"
// The data of an entry follows, padded to a multiple of 512 bytes. A record
// whose first byte is 0 ends the archive.
//
// Long names come from a GNU 'L' record or a pax "path" record before the
// entry; a pax "size" and "mtime" replace the header's. Those records are
// not listed themselves.
//
// Invariants:
//  1. m_headerFill < 512: a header is handed on only when all 512 bytes came.
//  2. While m_skip > 0 the bytes are data (or padding) and never headers.
//  3. Collected long-name and pax data is capped at MAX_METADATA_BYTES; the
//     rest of it is passed over, so the walk stays in step.
//  4. Once ended() or notTar(), Feed takes no more bytes.
#pragma once

#include "OrbicaDecomp/ArchiveListers.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ListingDocument;

class CTarWalker {
public:
    static constexpr size_t RECORD_SIZE = 512;
    static constexpr size_t MAX_METADATA_BYTES = 1 << 20;

    CTarWalker(ListingDocument& document, ListContext& context);

    // Takes the next length bytes of the tar stream. False when the walk is
    // over (end-of-archive record, not a tar, entry limit): feed no more.
    bool WalkTarRecords(const uint8_t* data, size_t length);

    // Data bytes still to pass that the caller may skip itself (a file can
    // seek over them); afterwards the walker expects the next header.
    uint64_t TakeSkip();

    // The listing's verdict: a valid header was seen and the last entry
    // was added, or the archive is an empty one (it begins with its
    // end-of-archive record, as `tar cf x.tar -T /dev/null` writes).
    bool Succeeded() const { return (m_sawHeader && m_lastNodeResult) || m_empty; }
    bool ended() const { return m_ended; }
    bool notTar() const { return m_notTar; }
    uint64_t entryCount() const { return m_entryCount; }

    // True when the record is all zero bytes (an end-of-archive record).
    static bool IsZeroRecord(const uint8_t* record);
    // The checksum rule on one 512-byte record.
    static bool ChecksumMatches(const uint8_t* record);
    // A numeric field: octal digits (other characters skipped), or base-256.
    static uint64_t ParseNumber(const uint8_t* field, size_t size);

private:
    enum class Collecting : uint8_t { None, LongName, Pax };

    bool ProcessHeader();
    void FinishCollected();
    void AddEntry(const uint8_t* header, uint64_t size);

    ListingDocument& m_document;
    ListContext& m_context;
    uint8_t m_header[RECORD_SIZE];  // the header being gathered
    size_t m_headerFill = 0;        // bytes of it gathered
    uint64_t m_skip = 0;            // data and padding bytes still to pass
    Collecting m_collecting = Collecting::None;
    uint64_t m_collectRemaining = 0; // data bytes of the metadata record still to come
    uint64_t m_collectPadding = 0;   // padding after them
    std::string m_collected;        // metadata bytes kept (capped)
    std::string m_longName;         // name for the next entry, empty when none
    bool m_hasPaxSize = false;
    uint64_t m_paxSize = 0;
    bool m_hasPaxTime = false;
    int64_t m_paxTime = 0;
    bool m_sawHeader = false;       // a header with a valid checksum came
    bool m_empty = false;           // the first record was an all-zero end-of-archive record
    bool m_lastNodeResult = false;  // result of the last CExtract::CreateNode
    bool m_ended = false;           // end-of-archive record seen
    bool m_notTar = false;          // the stream does not begin with a tar header
    uint64_t m_entryCount = 0;
};
