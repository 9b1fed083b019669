#include "platform/storage/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace orbica::storage {

Error MemoryStream::read(void* buffer, size_t count, size_t* bytesRead)
{
    size_t done = 0;
    if (m_position < m_bytes.size()) {
        done = size_t(std::min<uint64_t>(count, m_bytes.size() - m_position));
        std::memcpy(buffer, m_bytes.data() + m_position, done);
        m_position += done;
    }
    if (bytesRead)
        *bytesRead = done;
    return {};
}

Error MemoryStream::write(const void* data, size_t count)
{
    if (count == 0)
        return {};
    if (m_position > MAX_BYTES || count > MAX_BYTES - m_position)
        return Error(ErrorCode::OutOfMemory, "memory stream would grow past its limit");
    const uint64_t end = m_position + count;
    if (end > m_bytes.size())
        m_bytes.resize(size_t(end), '\0');
    std::memcpy(m_bytes.data() + m_position, data, count);
    m_position = end;
    return {};
}

Error MemoryStream::seek(int64_t offset, SeekOrigin origin, uint64_t* newPosition)
{
    int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = int64_t(m_position);
    else if (origin == SeekOrigin::End)
        base = int64_t(m_bytes.size());
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > INT64_MAX - base))
        return Error(ErrorCode::InvalidArgument, "seek before the start of the stream");
    m_position = uint64_t(base + offset);
    if (newPosition)
        *newPosition = m_position;
    return {};
}

Error MemoryStream::setSize(uint64_t size)
{
    if (size > MAX_BYTES)
        return Error(ErrorCode::OutOfMemory, "memory stream would grow past its limit");
    m_bytes.resize(size_t(size), '\0');
    return {};
}

std::string MemoryStream::takeBytes()
{
    std::string bytes = std::move(m_bytes);
    m_bytes.clear();
    m_position = 0;
    return bytes;
}

} // namespace orbica::storage
