#include "platform/storage/StorageStream.h"

#include "platform/storage/CompoundFileState.h"

#include <mutex>
#include <shared_mutex>

namespace orbica::storage {

Error StorageStream::read(void* buffer, size_t count, size_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    std::lock_guard<std::shared_mutex> lock(m_state->mutex());
    if (Error error = m_state->checkEntry(m_entry, m_generation, false))
        return error;
    size_t done = 0;
    if (Error error = m_state->readStream(m_entry, m_position, buffer, count, done))
        return error;
    m_position += done;
    if (bytesRead)
        *bytesRead = done;
    return {};
}

Error StorageStream::readAt(uint64_t offset, void* buffer, size_t count, size_t* bytesRead) const
{
    if (bytesRead)
        *bytesRead = 0;
    size_t done = 0;
    auto readHere = [&]() -> Error {
        if (Error error = m_state->checkEntry(m_entry, m_generation, false))
            return error;
        return m_state->readStream(m_entry, offset, buffer, count, done);
    };
    Error error;
    bool read = false;
    {
        // Reads of a file at rest run side by side; one that must first
        // flush waiting writes takes the lock alone.
        std::shared_lock<std::shared_mutex> shared(m_state->mutex());
        if (m_state->readsConcurrently()) {
            error = readHere();
            read = true;
        }
    }
    if (!read) {
        std::lock_guard<std::shared_mutex> lock(m_state->mutex());
        error = readHere();
    }
    if (error)
        return error;
    if (bytesRead)
        *bytesRead = done;
    return {};
}

Error StorageStream::write(const void* data, size_t count)
{
    if (m_readOnly)
        return Error(ErrorCode::AccessDenied, "stream is open read-only");
    std::lock_guard<std::shared_mutex> lock(m_state->mutex());
    if (Error error = m_state->checkEntry(m_entry, m_generation, false))
        return error;
    if (Error error = m_state->writeStream(m_entry, m_position, data, count))
        return error;
    m_position += count;
    return {};
}

Error StorageStream::seek(int64_t offset, SeekOrigin origin, uint64_t* newPosition)
{
    std::lock_guard<std::shared_mutex> lock(m_state->mutex());
    if (Error error = m_state->checkEntry(m_entry, m_generation, false))
        return error;
    int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = int64_t(m_position);
    else if (origin == SeekOrigin::End)
        base = int64_t(m_state->entry(m_entry).size);
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > INT64_MAX - base))
        return Error(ErrorCode::InvalidArgument, "seek before the start of the stream");
    m_position = uint64_t(base + offset);
    if (newPosition)
        *newPosition = m_position;
    return {};
}

uint64_t StorageStream::tell() const
{
    std::lock_guard<std::shared_mutex> lock(m_state->mutex());
    return m_position;
}

uint64_t StorageStream::size() const
{
    std::shared_lock<std::shared_mutex> lock(m_state->mutex());
    if (m_state->checkEntry(m_entry, m_generation, false))
        return 0;
    return m_state->entry(m_entry).size;
}

Error StorageStream::setSize(uint64_t size)
{
    if (m_readOnly)
        return Error(ErrorCode::AccessDenied, "stream is open read-only");
    std::lock_guard<std::shared_mutex> lock(m_state->mutex());
    if (Error error = m_state->checkEntry(m_entry, m_generation, false))
        return error;
    return m_state->resizeStream(m_entry, size);
}

std::string StorageStream::name() const
{
    std::shared_lock<std::shared_mutex> lock(m_state->mutex());
    if (m_state->checkEntry(m_entry, m_generation, false))
        return {};
    return ElementName::ToUtf8(m_state->entry(m_entry).name);
}

} // namespace orbica::storage
