// Property-set stream (all values little-endian).
//
// Header
//   offset size meaning
//   0      2    byte-order mark 0xFFFE
//   2      2    version (0 or 1)
//   4      4    system identifier
//   8      16   class id
//   24     4    number of sections (1 or 2 in practice)
//   28     20n  per section: format id (16), offset of the section from the
//               stream's start (4)
// Section
//   0      4    size of the section in bytes
//   4      4    number of properties
//   8      8n   per property: id (4), offset from the section's start (4)
// Property
//   0      2    type (VT_ code)
//   2      2    padding
//   4      ...  value: VT_I2 2 bytes (+2 padding), VT_I4/UI4/BOOL 4, VT_I8/UI8
//               /FILETIME/R8 8; VT_LPSTR and VT_BSTR a 4-byte byte count and
//               the bytes in the section's code page (UTF-16LE when that is
//               1200); VT_LPWSTR a 4-byte character count and UTF-16LE units
// Property 1 (VT_I2) is the section's code page; property 0 a dictionary.
#include "platform/propset/PropertySetStream.h"

#include "platform/core/ByteCursor.h"
#include "platform/core/HexDigit.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

#include <cstring>

namespace orbica::propset {

namespace {

constexpr uint16_t BYTE_ORDER_MARK = 0xFFFE;
constexpr size_t HEADER_SIZE = 28;
constexpr size_t SECTION_ENTRY_SIZE = 20;
constexpr size_t SECTION_HEAD_SIZE = 8;
constexpr size_t PROPERTY_ENTRY_SIZE = 8;
constexpr uint16_t UTF16_CODE_PAGE = 1200;


std::string StripTrailingZeros(std::string text)
{
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// Decodes the value at the cursor (just after type and padding) into value.
// textBudget bounds the text bytes decoded for one section: many property
// entries may point at one long string, and each would be a copy.
void DecodeValue(ByteCursor& cursor, uint16_t codePage, PropertyValue& value, size_t& textBudget)
{
    switch (value.type) {
    case VT_I2: {
        const uint16_t v = cursor.u16le();
        value.integer = int16_t(v);
        break;
    }
    case VT_UI2:
        value.integer = cursor.u16le();
        break;
    case VT_I4:
    case VT_INT: {
        const uint32_t v = cursor.u32le();
        value.integer = int32_t(v);
        break;
    }
    case VT_UI4:
    case VT_UINT:
        value.integer = cursor.u32le();
        break;
    case VT_BOOL:
        value.integer = cursor.u16le() != 0 ? 1 : 0;
        break;
    case VT_I8:
    case VT_UI8:
        value.integer = int64_t(cursor.u64le());
        break;
    case VT_R8: {
        const uint64_t bits = cursor.u64le();
        std::memcpy(&value.real, &bits, sizeof(bits));
        break;
    }
    case VT_FILETIME:
        value.fileTime = cursor.u64le();
        break;
    case VT_LPSTR:
    case VT_BSTR: {
        const uint32_t length = cursor.u32le();
        if (cursor.failed() || length > PropertySetStream::MAX_TEXT_BYTES || length > cursor.remaining() ||
            length > textBudget)
            return;
        textBudget -= length;
        const std::string_view bytes = cursor.readView(length);
        if (codePage == UTF16_CODE_PAGE)
            value.text = text::Utf16BytesToUtf8(bytes.substr(0, bytes.size() & ~size_t(1)),
                                                text::ByteOrder::LittleEndian, true);
        else
            value.text = StripTrailingZeros(text::ToUtf8(StripTrailingZeros(std::string(bytes)), codePage));
        break;
    }
    case VT_LPWSTR: {
        const uint32_t units = cursor.u32le();
        if (cursor.failed() || units > PropertySetStream::MAX_TEXT_BYTES / 2 || size_t(units) * 2 > cursor.remaining() ||
            size_t(units) * 2 > textBudget)
            return;
        textBudget -= size_t(units) * 2;
        value.text = text::Utf16BytesToUtf8(cursor.readView(size_t(units) * 2), text::ByteOrder::LittleEndian, true);
        break;
    }
    default:
        return; // vectors, arrays, blobs and the like are not decoded
    }
    value.hasValue = !cursor.failed();
}

} // namespace

FormatId ParseFormatId(std::string_view text)
{
    // Digits in text order, then the first three fields byte-swapped to the
    // stored little-endian form.
    uint8_t bytes[16] = {};
    size_t count = 0;
    int high = -1;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else if (count < 16) {
            bytes[count++] = uint8_t(high * 16 + digit);
            high = -1;
        }
    }
    FormatId id{};
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        id[i] = bytes[order[i]];
    return id;
}

const FormatId FMTID_SUMMARY_INFORMATION = ParseFormatId("F29F85E0-4FF9-1068-AB91-08002B27B3D9");
const FormatId FMTID_DOCUMENT_SUMMARY_INFORMATION = ParseFormatId("D5CDD502-2E9C-101B-9397-08002B2CF9AE");

Error PropertySetStream::parse(std::string_view bytes)
{
    m_sections.clear();
    ByteCursor header(bytes);
    if (header.u16le() != BYTE_ORDER_MARK || header.failed())
        return Error(ErrorCode::NotThisFormat, "no property-set byte-order mark", 0);
    if (!header.seek(24))
        return Error(ErrorCode::Truncated, "property-set header cut short", 0);
    const uint32_t sectionCount = header.u32le();
    if (header.failed())
        return Error(ErrorCode::Truncated, "property-set header cut short", 24);
    if (sectionCount > MAX_SECTIONS)
        return Error(ErrorCode::Corrupt, "too many property sections", 24);
    if (size_t(sectionCount) * SECTION_ENTRY_SIZE > header.remaining())
        return Error(ErrorCode::Truncated, "property-section list cut short", int64_t(HEADER_SIZE));
    for (uint32_t i = 0; i < sectionCount; ++i) {
        PropertySection section;
        header.readBytes(section.formatId.data(), section.formatId.size());
        const uint32_t offset = header.u32le();
        if (Error error = parseSection(bytes, offset, section))
            return error;
        m_sections.push_back(std::move(section));
    }
    return {};
}

Error PropertySetStream::parseSection(std::string_view bytes, uint32_t offset, PropertySection& out) const
{
    if (offset > bytes.size() || bytes.size() - offset < SECTION_HEAD_SIZE)
        return Error(ErrorCode::Corrupt, "property section outside the stream", int64_t(offset));
    ByteCursor head(bytes.substr(offset));
    const uint32_t size = head.u32le();
    const uint32_t count = head.u32le();
    if (size < SECTION_HEAD_SIZE || size > bytes.size() - offset)
        return Error(ErrorCode::Corrupt, "property section size outside the stream", int64_t(offset));
    if (count > MAX_PROPERTIES || size_t(count) * PROPERTY_ENTRY_SIZE > size - SECTION_HEAD_SIZE)
        return Error(ErrorCode::Corrupt, "property count larger than its section", int64_t(offset) + 4);
    const std::string_view section = bytes.substr(offset, size);

    struct Entry {
        uint32_t id;
        uint32_t offset;
    };
    std::vector<Entry> entries;
    ByteCursor list(section.substr(SECTION_HEAD_SIZE));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = list.u32le();
        const uint32_t at = list.u32le();
        entries.push_back({id, at});
    }

    size_t textBudget = section.size();
    auto readProperty = [&](const Entry& entry, uint16_t codePage, PropertyValue& value) {
        if (entry.offset > section.size() || section.size() - entry.offset < 4)
            return false;
        ByteCursor cursor(section.substr(entry.offset));
        value.type = cursor.u16le();
        cursor.skip(2);
        DecodeValue(cursor, codePage, value, textBudget);
        return true;
    };

    for (const Entry& entry : entries) {
        PropertyValue value;
        if (entry.id == CODE_PAGE_PROPERTY && readProperty(entry, out.codePage, value) && value.hasValue &&
            (value.type == VT_I2 || value.type == VT_UI2))
            out.codePage = uint16_t(value.integer);
    }
    for (const Entry& entry : entries) {
        if (entry.id == 0)
            continue; // the dictionary of names
        PropertyValue value;
        if (readProperty(entry, out.codePage, value))
            out.properties[entry.id] = std::move(value);
    }
    return {};
}

const PropertySection* PropertySetStream::section(const FormatId& formatId) const
{
    for (const PropertySection& candidate : m_sections)
        if (candidate.formatId == formatId)
            return &candidate;
    return nullptr;
}

} // namespace orbica::propset
