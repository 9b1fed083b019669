// The property-set stream format of compound documents, read-only: the
// sections of a stream, each a format id, its code page and its properties
// by id. Texts are converted to UTF-8 on the way in (8-bit strings through
// the section's own code page).
//
// Every count, length and offset is checked against the stream and the
// section before use; a section that does not fit is refused as a whole,
// a property that does not fit is dropped.
#pragma once

#include "platform/core/Error.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orbica::propset {

using FormatId = std::array<uint8_t, 16>; // as stored: GUID in little-endian field order

// Parses "F29F85E0-4FF9-1068-AB91-08002B27B3D9" into the stored form.
FormatId ParseFormatId(std::string_view text);

// Format ids of the two summary property sets.
extern const FormatId FMTID_SUMMARY_INFORMATION;          // F29F85E0-4FF9-1068-AB91-08002B27B3D9
extern const FormatId FMTID_DOCUMENT_SUMMARY_INFORMATION; // D5CDD502-2E9C-101B-9397-08002B2CF9AE

// Property types (the VT_ codes the format stores).
enum PropertyType : uint16_t {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_FILETIME = 64,
    VT_VECTOR = 0x1000,
};

struct PropertyValue {
    uint16_t type = VT_EMPTY;  // as stored, VT_VECTOR and the like included
    bool hasValue = false;     // false for types this reader does not decode
    int64_t integer = 0;       // VT_I2, VT_I4, VT_UI2, VT_UI4, VT_I8, VT_UI8, VT_BOOL, VT_INT, VT_UINT
    uint64_t fileTime = 0;     // VT_FILETIME: 100 ns units since 1601-01-01 UTC
    double real = 0;           // VT_R8
    std::string text;          // VT_LPSTR, VT_BSTR, VT_LPWSTR as UTF-8, trailing zeros removed
};

struct PropertySection {
    FormatId formatId{};
    uint16_t codePage = 1252;                    // property 1, 1252 when absent
    std::map<uint32_t, PropertyValue> properties; // by property id
};

class PropertySetStream {
public:
    static constexpr uint32_t MAX_SECTIONS = 16;
    static constexpr uint32_t MAX_PROPERTIES = 65536;
    static constexpr uint32_t MAX_TEXT_BYTES = 1 << 20;
    static constexpr uint32_t CODE_PAGE_PROPERTY = 1;

    // NotThisFormat without the byte-order mark FFFE; Corrupt or Truncated
    // when the header or a section does not fit.
    Error parse(std::string_view bytes);

    const std::vector<PropertySection>& sections() const { return m_sections; }
    // The section with the format id, or null.
    const PropertySection* section(const FormatId& formatId) const;

private:
    Error parseSection(std::string_view bytes, uint32_t offset, PropertySection& out) const;

    std::vector<PropertySection> m_sections; // in stream order
};

} // namespace orbica::propset
