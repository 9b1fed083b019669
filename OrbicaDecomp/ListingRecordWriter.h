// Writes one listing record into a byte stream.
#pragma once

#include "platform/core/Error.h"

#include <cstdint>
#include <string>

namespace orbica::storage {
class ByteStream;
}

// Writes record (length field and XML, as CExtract::BuildListingRecord makes
// it) at the stream's position and leaves the stream at its end. *start
// (when given) receives the position where the record begins. A failed write
// is reported; the stream then holds whatever it took.
orbica::Error WriteListingRecord(orbica::storage::ByteStream& stream, const std::string& record, uint64_t* start);
