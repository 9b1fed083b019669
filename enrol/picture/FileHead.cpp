#include "enrol/picture/FileHead.h"

#include <algorithm>
#include <cstring>

namespace orbica::enrol {

Error FileHead::Open(int folderFd, const std::string& name)
{
    m_held = 0;
    if (Error error = m_file.openAt(folderFd, name))
        return error;
    if (!ReadUpTo(FIRST_BYTES)) {
        Close();
        return Error(ErrorCode::IoError, "reading " + name);
    }
    return {};
}

void FileHead::Close()
{
    m_file.close();
    m_held = 0;
}

bool FileHead::Extend(size_t count)
{
    if (count > MAX_BYTES || count <= m_held)
        return false;
    const size_t held = m_held;
    // At least half as much again: a walk over many segments reads a few
    // times, not once per segment.
    return ReadUpTo(std::min(MAX_BYTES, std::max(count, m_held + m_held / 2))) && m_held > held;
}

bool FileHead::ReadUpTo(size_t count)
{
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, m_file.size()));
    if (wanted <= m_held)
        return true;
    if (wanted > m_capacity) {
        const size_t capacity = std::max(wanted, std::min(MAX_BYTES, m_capacity * 2));
        auto grown = std::make_unique<char[]>(capacity);
        if (m_held)
            std::memcpy(grown.get(), m_buffer.get(), m_held);
        m_buffer = std::move(grown);
        m_capacity = capacity;
    }
    const int64_t got = m_file.readAt(m_held, m_buffer.get() + m_held, wanted - m_held);
    if (got < 0)
        return false;
    m_held += static_cast<size_t>(got); // short only when the file shrank since open
    return true;
}

} // namespace orbica::enrol
