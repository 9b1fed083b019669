// A bounded, read-only cursor over bytes in memory: the one way readers of
// outside files take values apart.
//
// Invariants:
//  1. m_position <= m_size at all times; no read ever touches m_data[m_size].
//  2. A read that does not fit fails, leaves the position unchanged and sets
//     the sticky failure flag; later reads keep failing (so a chain of reads
//     needs one check at the end).
//  3. Sizes are compared in the subtraction form (n > remaining()), which
//     cannot overflow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace orbica {

class ByteCursor {
public:
    ByteCursor() = default;
    ByteCursor(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}
    explicit ByteCursor(std::string_view bytes) : ByteCursor(bytes.data(), bytes.size()) {}

    size_t size() const { return m_size; }
    size_t position() const { return m_position; }
    size_t remaining() const { return m_size - m_position; }
    bool atEnd() const { return m_position == m_size; }
    bool failed() const { return m_failed; }
    const uint8_t* data() const { return m_data; }
    const uint8_t* current() const { return m_data + m_position; }

    bool canRead(size_t count) const { return !m_failed && count <= remaining(); }

    bool seek(size_t position)
    {
        if (m_failed || position > m_size)
            return fail();
        m_position = position;
        return true;
    }
    bool skip(size_t count)
    {
        if (!canRead(count))
            return fail();
        m_position += count;
        return true;
    }

    bool readBytes(void* out, size_t count)
    {
        if (!canRead(count))
            return fail();
        if (count)
            std::memcpy(out, m_data + m_position, count);
        m_position += count;
        return true;
    }
    // A view of the next count bytes, advancing past them; empty on failure.
    std::string_view readView(size_t count)
    {
        if (!canRead(count)) {
            fail();
            return {};
        }
        std::string_view view(reinterpret_cast<const char*>(m_data + m_position), count);
        m_position += count;
        return view;
    }

    bool readU8(uint8_t& value) { return readBytes(&value, 1); }
    bool readU16LE(uint16_t& value) { return readLE(value); }
    bool readU32LE(uint32_t& value) { return readLE(value); }
    bool readU64LE(uint64_t& value) { return readLE(value); }
    bool readU16BE(uint16_t& value) { return readBE(value); }
    bool readU32BE(uint32_t& value) { return readBE(value); }
    bool readU64BE(uint64_t& value) { return readBE(value); }

    // Peeks without moving; false when the bytes are not there.
    bool peekU8(size_t offset, uint8_t& value) const
    {
        if (m_failed || offset >= remaining())
            return false;
        value = m_data[m_position + offset];
        return true;
    }

    // A sub-cursor over the next count bytes (advancing past them). On failure
    // the sub-cursor is empty and failed.
    ByteCursor sub(size_t count)
    {
        if (!canRead(count)) {
            fail();
            ByteCursor empty;
            empty.m_failed = true;
            return empty;
        }
        ByteCursor child(m_data + m_position, count);
        m_position += count;
        return child;
    }

    // Value-returning forms for code that checks failed() once at the end.
    uint8_t u8() { uint8_t v = 0; readU8(v); return v; }
    uint16_t u16le() { uint16_t v = 0; readU16LE(v); return v; }
    uint32_t u32le() { uint32_t v = 0; readU32LE(v); return v; }
    uint64_t u64le() { uint64_t v = 0; readU64LE(v); return v; }
    uint16_t u16be() { uint16_t v = 0; readU16BE(v); return v; }
    uint32_t u32be() { uint32_t v = 0; readU32BE(v); return v; }

private:
    template <typename T> bool readLE(T& value)
    {
        if (!canRead(sizeof(T)))
            return fail();
        T result = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            result |= static_cast<T>(static_cast<T>(m_data[m_position + i]) << (8 * i));
        value = result;
        m_position += sizeof(T);
        return true;
    }
    template <typename T> bool readBE(T& value)
    {
        if (!canRead(sizeof(T)))
            return fail();
        T result = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            result = static_cast<T>((result << 8) | m_data[m_position + i]);
        value = result;
        m_position += sizeof(T);
        return true;
    }
    bool fail()
    {
        m_failed = true;
        return false;
    }

    const uint8_t* m_data = nullptr; // first byte of the input
    size_t m_size = 0;               // bytes in the input
    size_t m_position = 0;           // next byte to read, <= m_size
    bool m_failed = false;           // a read did not fit (sticky)
};

// Little-endian loads from a buffer the caller has already bounds-checked.
inline uint16_t LoadU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32LE(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t LoadU64LE(const uint8_t* p)
{
    return static_cast<uint64_t>(LoadU32LE(p)) | (static_cast<uint64_t>(LoadU32LE(p + 4)) << 32);
}
inline uint32_t LoadU32BE(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void StoreU16LE(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); }
inline void StoreU32LE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU64LE(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace orbica
