// A ByteStream over bytes held in memory. Not locked: one thread at a time.
#pragma once

#include "platform/storage/ByteStream.h"

#include <string>

namespace orbica::storage {

class MemoryStream : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}

    Error read(void* buffer, size_t count, size_t* bytesRead) override;
    Error write(const void* data, size_t count) override;
    using ByteStream::write;
    Error seek(int64_t offset, SeekOrigin origin, uint64_t* newPosition = nullptr) override;
    uint64_t tell() const override { return m_position; }
    uint64_t size() const override { return m_bytes.size(); }
    Error setSize(uint64_t size) override;

    const std::string& bytes() const { return m_bytes; }
    // Hands the bytes over and leaves the stream empty at position 0.
    std::string takeBytes();

    // The largest size a memory stream grows to (writes beyond fail with OutOfMemory).
    static constexpr uint64_t MAX_BYTES = uint64_t(1) << 32;

private:
    std::string m_bytes;     // the stream's content
    uint64_t m_position = 0; // next byte to read or write; may exceed m_bytes.size()
};

} // namespace orbica::storage
