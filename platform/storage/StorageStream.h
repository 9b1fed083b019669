// A stream inside an open compound file. Each handle has its own position;
// several handles (also of the same stream, also on several threads) may be
// open at once and all see the same bytes. Writes reach the file at the next
// CompoundFile::commit().
#pragma once

#include "platform/storage/ByteStream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orbica::storage {

namespace detail {
class CompoundFileState;
}

class StorageStream : public ByteStream {
public:
    ~StorageStream() override = default;

    Error read(void* buffer, size_t count, size_t* bytesRead) override;
    Error write(const void* data, size_t count) override; // AccessDenied when opened read-only
    using ByteStream::write;
    Error seek(int64_t offset, SeekOrigin origin, uint64_t* newPosition = nullptr) override;
    uint64_t tell() const override;
    uint64_t size() const override;
    Error setSize(uint64_t size) override;

    std::string name() const;
    bool readOnly() const { return m_readOnly; }

    // Reads up to count bytes at offset without moving the position.
    Error readAt(uint64_t offset, void* buffer, size_t count, size_t* bytesRead) const;

private:
    friend class Storage;
    StorageStream(std::shared_ptr<detail::CompoundFileState> state, uint32_t entry, uint64_t generation,
                  bool readOnly)
        : m_state(std::move(state)), m_entry(entry), m_generation(generation), m_readOnly(readOnly) {}

    std::shared_ptr<detail::CompoundFileState> m_state; // the open file
    uint32_t m_entry = 0;                                // directory entry of the stream
    uint64_t m_generation = 0;                           // entry's generation at open
    bool m_readOnly = true;                              // opened for reading only
    uint64_t m_position = 0;                             // guarded by the file's lock
};

} // namespace orbica::storage
