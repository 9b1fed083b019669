// Writes property-set streams for the tests and fuzz seeds: one section of
// typed properties, laid out as the format stores them.
#pragma once

#include "platform/propset/PropertySetStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbica::propset::testing {

class PropertySetBuilder {
public:
    explicit PropertySetBuilder(const FormatId& formatId) : m_formatId(formatId) {}

    PropertySetBuilder& codePage(uint16_t codePage) { return i2(1, int16_t(codePage)); }
    PropertySetBuilder& i2(uint32_t id, int16_t value);
    PropertySetBuilder& i4(uint32_t id, int32_t value);
    // VT_LPSTR: bytes as given (already in the set's code page), zero added.
    PropertySetBuilder& lpstr(uint32_t id, const std::string& bytes);
    PropertySetBuilder& lpwstr(uint32_t id, const std::u16string& text);
    PropertySetBuilder& fileTime(uint32_t id, uint64_t value);
    // Any type with raw value bytes.
    PropertySetBuilder& raw(uint32_t id, uint16_t type, const std::vector<uint8_t>& value);

    std::string build() const;

    // 100 ns units since 1601 of a UTC date and time.
    static uint64_t FileTimeOf(int year, int month, int day, int hour, int minute, int second);

private:
    struct Property {
        uint32_t id;
        std::vector<uint8_t> bytes; // type, padding and value, padded to 4
    };
    FormatId m_formatId;
    std::vector<Property> m_properties;
};

} // namespace orbica::propset::testing
