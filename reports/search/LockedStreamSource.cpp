#include "reports/search/LockedStreamSource.h"

#include "catalogue/library/CLibraryFile.h"

#include <algorithm>
#include <mutex>

LockedLibraryStream::LockedLibraryStream(const SearchLibrary& library, const std::string& name) : m_library(library)
{
    if (!library.library || !library.lock)
        return;
    std::lock_guard<orbica::LibraryLock> guard(*library.lock);
    if (!library.library->IsOpen())
        return;
    orbica::storage::Storage root = library.library->GetStorage();
    if (!root.isValid())
        return;
    m_stream = root.openStream(name, orbica::storage::OpenMode::ReadOnly);
    if (m_stream)
        m_size = m_stream->size();
}

int64_t LockedLibraryStream::ReadAt(uint64_t offset, void* buffer, size_t count) const
{
    if (!m_stream)
        return -1;
    std::lock_guard<orbica::LibraryLock> guard(*m_library.lock);
    size_t read = 0;
    if (m_stream->readAt(offset, buffer, count, &read))
        return -1;
    return static_cast<int64_t>(read);
}

bool LockedLibraryStream::ReadAll(std::string* out, uint64_t maxBytes) const
{
    if (!m_stream || m_size > maxBytes) {
        out->clear();
        return false;
    }
    // The bytes there are overwritten: only growth is filled first.
    out->resize(static_cast<size_t>(m_size));
    std::lock_guard<orbica::LibraryLock> guard(*m_library.lock);
    size_t read = 0;
    if (m_stream->readAt(0, out->data(), out->size(), &read) || read != out->size()) {
        out->clear();
        return false;
    }
    return true;
}

LockedStreamSource::LockedStreamSource(const LockedLibraryStream& stream, uint64_t begin, uint64_t end)
    : m_stream(stream), m_position(begin), m_end(std::min(end, stream.Size()))
{
}

int64_t LockedStreamSource::read(void* buffer, size_t size)
{
    if (m_position >= m_end)
        return 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(size, m_end - m_position));
    int64_t read = m_stream.ReadAt(m_position, buffer, count);
    if (read > 0)
        m_position += static_cast<uint64_t>(read);
    return read;
}
