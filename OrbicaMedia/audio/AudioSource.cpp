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
    for (Window& window : m_windows)
        window = Window();
    return m_file.open(path);
}

size_t FileAudioSource::readAt(uint64_t offset, void* buffer, size_t count)
{
    if (offset >= size() || count == 0)
        return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, size() - offset));
    if (count >= MAX_WINDOW_BYTES / 2) {
        int64_t got = m_file.readAt(offset, buffer, count);
        return got < 0 ? 0 : static_cast<size_t>(got);
    }
    ++m_useCount;
    for (Window& window : m_windows) {
        if (offset >= window.offset && offset - window.offset <= window.bytes.size() &&
            count <= window.bytes.size() - (offset - window.offset)) {
            window.lastUse = m_useCount;
            std::memcpy(buffer, window.bytes.data() + (offset - window.offset), count);
            return count;
        }
    }
    // Refill the window this read continues, else the one used longer ago.
    Window* target = m_windows[0].lastUse <= m_windows[1].lastUse ? &m_windows[0] : &m_windows[1];
    size_t windowBytes = FIRST_WINDOW_BYTES;
    for (Window& window : m_windows) {
        const uint64_t end = window.offset + window.bytes.size();
        if (!window.bytes.empty() && offset >= window.offset && offset <= end + FIRST_WINDOW_BYTES) {
            target = &window;
            windowBytes = std::min(window.bytes.size() * 2, MAX_WINDOW_BYTES);
        }
    }
    windowBytes = std::max(windowBytes, count);
    target->bytes.resize(windowBytes);
    int64_t got = m_file.readAt(offset, target->bytes.data(), windowBytes);
    target->bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
    target->offset = offset;
    target->lastUse = m_useCount;
    count = std::min(count, target->bytes.size());
    std::memcpy(buffer, target->bytes.data(), count);
    return count;
}

size_t MemoryAudioSource::readAt(uint64_t offset, void* buffer, size_t count)
{
    if (offset >= m_size || count == 0) // an empty read may come with no buffer
        return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, m_size - offset));
    std::memcpy(buffer, m_data + offset, count);
    return count;
}

} // namespace orbica::media
