// A seekable stream of bytes: the common face of streams inside a compound
// file (StorageStream) and of streams held in memory (MemoryStream), so that
// writers of XML, thumbnails and archive listings need not know which.
//
// Invariants:
//  1. The position may lie past the end; a read there gives 0 bytes, a write
//     there first fills the gap with zero bytes.
//  2. No operation throws; failures come back as an Error.
#pragma once

#include "platform/core/Error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbica::storage {

enum class SeekOrigin {
    Begin,   // offset from the first byte
    Current, // offset from the position
    End,     // offset from the end
};

class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Reads up to count bytes at the position and advances past them.
    // *bytesRead (when given) receives the count, which is short only at the end.
    virtual Error read(void* buffer, size_t count, size_t* bytesRead) = 0;

    // Writes all count bytes at the position, growing the stream when needed,
    // and advances past them. Nothing is written when it fails.
    virtual Error write(const void* data, size_t count) = 0;

    // Moves the position; a position before the first byte is refused with
    // InvalidArgument. *newPosition (when given) receives the new position.
    virtual Error seek(int64_t offset, SeekOrigin origin, uint64_t* newPosition = nullptr) = 0;

    virtual uint64_t tell() const = 0;

    // Current length in bytes (0 when the stream is no longer usable).
    virtual uint64_t size() const = 0;

    // Cuts or extends (with zero bytes) the stream to size; the position stays.
    virtual Error setSize(uint64_t size) = 0;

    // Reads exactly count bytes; Truncated when the stream ends before.
    Error readExactly(void* buffer, size_t count);

    // Reads from the position to the end into out; OutOfMemory (nothing read)
    // when that is more than maxBytes.
    Error readToEnd(std::string& out, uint64_t maxBytes);

    Error write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
};

} // namespace orbica::storage
