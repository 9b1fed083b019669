#include "OrbicaMedia/audio/AudioSource.h"

#include <algorithm>
#include <cstring>

namespace orbica::media {

std::vector<uint8_t> AudioSource::readRange(uint64_t offset, uint64_t count)
{
    std::vector<uint8_t> bytes;
    if (offset >= size())
        return bytes;
    count = std::min(count, size() - offset); // never more than the source holds
    bytes.resize(static_cast<size_t>(count));
    bytes.resize(readAt(offset, bytes.data(), bytes.size()));
    return bytes;
}

Error FileAudioSource::open(const std::string& path)
{
    m_window.clear();
    m_windowOffset = 0;
    return m_file.open(path);
}

size_t FileAudioSource::readAt(uint64_t offset, void* buffer, size_t count)
{
    if (offset >= size() || count == 0)
        return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, size() - offset));
    if (count >= WINDOW_BYTES) {
        int64_t got = m_file.readAt(offset, buffer, count);
        return got < 0 ? 0 : static_cast<size_t>(got);
    }
    const bool inWindow = offset >= m_windowOffset && offset - m_windowOffset <= m_window.size() &&
                          count <= m_window.size() - (offset - m_windowOffset);
    if (!inWindow) {
        m_window.resize(WINDOW_BYTES);
        int64_t got = m_file.readAt(offset, m_window.data(), WINDOW_BYTES);
        m_window.resize(got < 0 ? 0 : static_cast<size_t>(got));
        m_windowOffset = offset;
        count = std::min(count, m_window.size());
    }
    std::memcpy(buffer, m_window.data() + (offset - m_windowOffset), count);
    return count;
}

size_t MemoryAudioSource::readAt(uint64_t offset, void* buffer, size_t count)
{
    if (offset >= m_size)
        return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, m_size - offset));
    std::memcpy(buffer, m_data + offset, count);
    return count;
}

} // namespace orbica::media
