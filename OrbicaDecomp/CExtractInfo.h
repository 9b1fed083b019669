// One archive entry as a lister hands it to CExtract::CreateNode.
#pragma once

#include <cstdint>
#include <string>

struct CExtractInfo {
    std::string name;         // last path component, UTF-8 (CreateNode takes the names from the components)
    std::string comment;      // entry comment, UTF-8; empty when none
    int32_t directory = 0;    // non-zero for a folder entry
    int64_t time = 0;         // seconds since 1970 from ArchiveTime's rules; 0 when unknown
    int64_t size = 0;         // uncompressed size in bytes
    int64_t packedSize = -1;  // stored size in bytes; -1 when unknown
    uint32_t crc = 0;         // check value the archive stores (CRC-32, CRC-16 for LHA); 0 when unknown
    uint32_t attributes = 0;  // Windows attribute bits when the format has them; only the listing's
                              // folder/file choice (directory) reaches the document

    // Back to the state a lister starts each entry from.
    void Reset() { *this = CExtractInfo(); }
};
