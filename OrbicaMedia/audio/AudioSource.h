// Random access to the bytes of an audio file, for the readers of this
// folder. A file source serves small reads from windows it keeps in memory,
// so looking at the tags costs a system call or two and the frame walk of a
// long MP3 file one per 256 KiB; a memory source lets tests and fuzz
// harnesses feed bytes directly.
#pragma once

#include "platform/core/Error.h"
#include "platform/core/RegularFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orbica::media {

class AudioSource {
public:
    virtual ~AudioSource() = default;

    virtual uint64_t size() const = 0;
    // Copies up to count bytes from offset; returns how many were copied
    // (fewer only at the end of the source or on an I/O error).
    virtual size_t readAt(uint64_t offset, void* buffer, size_t count) = 0;

    // True when all count bytes at offset were read.
    bool readExact(uint64_t offset, void* buffer, size_t count) { return readAt(offset, buffer, count) == count; }
    // Bytes [offset, offset + count) clipped to the source.
    std::vector<uint8_t> readRange(uint64_t offset, uint64_t count);
};

class FileAudioSource final : public AudioSource {
public:
    Error open(const std::string& path);

    uint64_t size() const override { return m_file.size(); }
    size_t readAt(uint64_t offset, void* buffer, size_t count) override;

private:
    // Readers look at the start and at the end of a file, and some walk it
    // from start to end: two windows, each growing while it is read on
    // from where it ends.
    static constexpr size_t FIRST_WINDOW_BYTES = 8 * 1024;
    static constexpr size_t MAX_WINDOW_BYTES = 256 * 1024;

    struct Window {
        std::vector<uint8_t> bytes; // the file from offset
        uint64_t offset = 0;
        uint64_t lastUse = 0;       // for replacing the older window
    };

    RegularFile m_file;
    Window m_windows[2];
    uint64_t m_useCount = 0;
};

class MemoryAudioSource final : public AudioSource {
public:
    MemoryAudioSource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint64_t size() const override { return m_size; }
    size_t readAt(uint64_t offset, void* buffer, size_t count) override;

private:
    const uint8_t* m_data; // not owned
    size_t m_size;
};

} // namespace orbica::media
