// Byte sources of the XML layer.
#include "platform/xml/XmlStreams.h"

#include <cstring>

namespace orbica::xml {

int64_t MemoryXmlSource::read(void* buffer, size_t size)
{
    const size_t count = size < m_bytes.size() - m_position ? size : m_bytes.size() - m_position;
    if (count)
        std::memcpy(buffer, m_bytes.data() + m_position, count);
    m_position += count;
    return static_cast<int64_t>(count);
}

} // namespace orbica::xml
