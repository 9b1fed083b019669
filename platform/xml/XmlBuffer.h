// A block of bytes that a parse takes over: the document parses it where
// it lies and frees it with itself, so a document read from a stream costs
// no copy of its bytes.
#pragma once

#include <cstddef>

namespace orbica::xml {

class XmlBuffer {
public:
    XmlBuffer() = default;
    // size bytes, not cleared; holds nothing (data() null) when they could
    // not be had.
    explicit XmlBuffer(size_t size);
    ~XmlBuffer();
    XmlBuffer(XmlBuffer&& other) noexcept;
    XmlBuffer& operator=(XmlBuffer&& other) noexcept;
    XmlBuffer(const XmlBuffer&) = delete;
    XmlBuffer& operator=(const XmlBuffer&) = delete;

    char* data() const { return m_data; }
    size_t size() const { return m_size; }
    // Keeps the first size bytes (size no more than now).
    void truncate(size_t size);
    // Hands the bytes over; the buffer is empty after.
    char* release();

private:
    char* m_data = nullptr;
    size_t m_size = 0;
};

} // namespace orbica::xml
