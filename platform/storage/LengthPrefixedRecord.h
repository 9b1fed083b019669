// Records of the side streams ("thu" thumbnails, "arc" archive listings):
// a 32-bit little-endian length N followed by N bytes. The stream comes
// from a library file and may be damaged or hostile, so a length is trusted
// only when it fits both the stream and a cap the caller chooses.
#pragma once

#include "platform/core/Error.h"
#include "platform/storage/ByteStream.h"

#include <cstdint>
#include <string>

namespace orbica::storage {

// Reads the record at offset into out. Truncated when the length or the
// bytes run past the stream's end, Corrupt when the length exceeds
// maxBytes; out is empty after any failure. Nothing is allocated before the
// length has been checked.
Error ReadLengthPrefixedRecord(ByteStream& stream, uint64_t offset, uint32_t maxBytes, std::string& out);

} // namespace orbica::storage
