#include "PropertySetBuilder.h"

#include <ctime>

namespace orbica::propset::testing {

namespace {

void Append16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Append32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void Append32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}

} // namespace

PropertySetBuilder& PropertySetBuilder::raw(uint32_t id, uint16_t type, const std::vector<uint8_t>& value)
{
    Property property{id, {}};
    Append16(property.bytes, type);
    Append16(property.bytes, 0);
    property.bytes.insert(property.bytes.end(), value.begin(), value.end());
    while (property.bytes.size() % 4)
        property.bytes.push_back(0);
    m_properties.push_back(std::move(property));
    return *this;
}

PropertySetBuilder& PropertySetBuilder::i2(uint32_t id, int16_t value)
{
    std::vector<uint8_t> bytes;
    Append16(bytes, uint16_t(value));
    return raw(id, VT_I2, bytes);
}

PropertySetBuilder& PropertySetBuilder::i4(uint32_t id, int32_t value)
{
    std::vector<uint8_t> bytes;
    Append32(bytes, uint32_t(value));
    return raw(id, VT_I4, bytes);
}

PropertySetBuilder& PropertySetBuilder::lpstr(uint32_t id, const std::string& text)
{
    std::vector<uint8_t> bytes;
    Append32(bytes, uint32_t(text.size() + 1));
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return raw(id, VT_LPSTR, bytes);
}

PropertySetBuilder& PropertySetBuilder::lpwstr(uint32_t id, const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    Append32(bytes, uint32_t(text.size() + 1));
    for (char16_t c : text)
        Append16(bytes, c);
    Append16(bytes, 0);
    return raw(id, VT_LPWSTR, bytes);
}

PropertySetBuilder& PropertySetBuilder::fileTime(uint32_t id, uint64_t value)
{
    std::vector<uint8_t> bytes;
    Append32(bytes, uint32_t(value));
    Append32(bytes, uint32_t(value >> 32));
    return raw(id, VT_FILETIME, bytes);
}

std::string PropertySetBuilder::build() const
{
    std::string section;
    Append32(section, 0); // size, patched below
    Append32(section, uint32_t(m_properties.size()));
    uint32_t offset = 8 + 8 * uint32_t(m_properties.size());
    for (const Property& property : m_properties) {
        Append32(section, property.id);
        Append32(section, offset);
        offset += uint32_t(property.bytes.size());
    }
    for (const Property& property : m_properties)
        section.append(property.bytes.begin(), property.bytes.end());
    const uint32_t size = uint32_t(section.size());
    for (int i = 0; i < 4; ++i)
        section[i] = char(uint8_t(size >> (8 * i)));

    std::string stream;
    stream += "\xFE\xFF";        // byte order
    stream += std::string(2, 0); // version 0
    Append32(stream, 0x00020005); // system identifier
    stream += std::string(16, 0); // class id
    Append32(stream, 1);
    stream.append(m_formatId.begin(), m_formatId.end());
    Append32(stream, 48);
    return stream + section;
}

uint64_t PropertySetBuilder::FileTimeOf(int year, int month, int day, int hour, int minute, int second)
{
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    const int64_t seconds = int64_t(timegm(&utc)) + 11644473600LL;
    return uint64_t(seconds) * 10000000ULL;
}

} // namespace orbica::propset::testing
