#include "platform/storage/MemoryFileIo.h"

#include <algorithm>
#include <cstring>

namespace orbica::storage {

Error MemoryFileIo::readAt(uint64_t offset, void* buffer, size_t count, size_t* bytesRead)
{
    size_t done = 0;
    if (offset < m_bytes->size()) {
        done = size_t(std::min<uint64_t>(count, m_bytes->size() - offset));
        std::memcpy(buffer, m_bytes->data() + offset, done);
    }
    if (bytesRead)
        *bytesRead = done;
    return {};
}

Error MemoryFileIo::writeAt(uint64_t offset, const void* data, size_t count)
{
    if (!m_writable)
        return Error(ErrorCode::AccessDenied, "memory file is read-only");
    if (offset > (uint64_t(1) << 34) || count > (uint64_t(1) << 34))
        return Error(ErrorCode::OutOfMemory, "memory file too large");
    if (m_writesLeft == 0) {
        if (m_tear) {
            const size_t part = count / 2 / 512 * 512;
            if (offset + part > m_bytes->size())
                m_bytes->resize(size_t(offset + part), '\0');
            std::memcpy(m_bytes->data() + offset, data, part);
            m_tear = false;
        }
        return Error(ErrorCode::IoError, "injected write failure");
    }
    if (offset + count > m_bytes->size())
        m_bytes->resize(size_t(offset + count), '\0');
    std::memcpy(m_bytes->data() + offset, data, count);
    if (m_writesLeft > 0)
        --m_writesLeft;
    ++m_writesDone;
    return {};
}

Error MemoryFileIo::sync()
{
    if (m_writesLeft == 0)
        return Error(ErrorCode::IoError, "injected sync failure");
    return {};
}

Error MemoryFileIo::resize(uint64_t size)
{
    if (!m_writable)
        return Error(ErrorCode::AccessDenied, "memory file is read-only");
    if (m_writesLeft == 0)
        return Error(ErrorCode::IoError, "injected resize failure");
    if (size > (uint64_t(1) << 34))
        return Error(ErrorCode::OutOfMemory, "memory file too large");
    m_bytes->resize(size_t(size), '\0');
    return {};
}

} // namespace orbica::storage
