#include "platform/xml/XmlBuffer.h"

#include <pugixml.hpp>

#include <utility>

namespace orbica::xml {

// The memory comes from pugixml's allocator: the document that takes the
// bytes frees them through it.
XmlBuffer::XmlBuffer(size_t size)
    : m_data(static_cast<char*>(pugi::get_memory_allocation_function()(size ? size : 1))), m_size(m_data ? size : 0)
{
}

XmlBuffer::~XmlBuffer()
{
    if (m_data)
        pugi::get_memory_deallocation_function()(m_data);
}

XmlBuffer::XmlBuffer(XmlBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

XmlBuffer& XmlBuffer::operator=(XmlBuffer&& other) noexcept
{
    if (this != &other) {
        if (m_data)
            pugi::get_memory_deallocation_function()(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void XmlBuffer::truncate(size_t size)
{
    if (size < m_size)
        m_size = size;
}

char* XmlBuffer::release()
{
    m_size = 0;
    return std::exchange(m_data, nullptr);
}

} // namespace orbica::xml
