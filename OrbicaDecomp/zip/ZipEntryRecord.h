// One zip entry as the zip directory layer hands it out.
#pragma once

#include <cstdint>
#include <string>

struct ZipEntryRecord {
    int64_t index = -1;          // position in the central directory from 0; the entry count in the summary record
    std::string name;            // stored name as UTF-8 ("/" separators kept), never cut
    uint32_t attributes = 0;     // Windows attributes derived from the external attributes
    int64_t accessTime = 0;      // time values (seconds since 1970) by the listing's time rule
    int64_t creationTime = 0;
    int64_t modificationTime = 0;
    int64_t packedSize = 0;      // compressed size (64-bit through zip64)
    int64_t size = 0;            // uncompressed size
    uint32_t crc = 0;            // CRC-32 from the central directory
    uint16_t method = 0;         // compression method; any method is listed
    uint16_t flags = 0;          // general-purpose flags
};
