#include "platform/storage/CountingFileIo.h"

namespace orbica::storage {

Error CountingFileIo::readAt(uint64_t offset, void* buffer, size_t count, size_t* bytesRead)
{
    size_t done = 0;
    Error error = m_inner->readAt(offset, buffer, count, &done);
    m_counts->bytesRead += done;
    if (bytesRead)
        *bytesRead = done;
    return error;
}

Error CountingFileIo::writeAt(uint64_t offset, const void* data, size_t count)
{
    m_counts->bytesWritten += count;
    ++m_counts->writes;
    return m_inner->writeAt(offset, data, count);
}

Error CountingFileIo::sync()
{
    ++m_counts->syncs;
    return m_inner->sync();
}

} // namespace orbica::storage
