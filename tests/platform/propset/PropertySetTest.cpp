// Property-set streams: values of each type, texts in the set's own code
// page, and streams whose counts, lengths or offsets do not fit.
#include "PropertySetBuilder.h"
#include "platform/propset/PropertySetStream.h"

#include <gtest/gtest.h>

using namespace orbica;
using namespace orbica::propset;
using orbica::propset::testing::PropertySetBuilder;

namespace {

void Put32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(uint8_t(value >> (8 * i)));
}

} // namespace

TEST(PropertySetStream, ValuesOfEachType)
{
    const uint64_t created = PropertySetBuilder::FileTimeOf(2003, 12, 18, 10, 0, 0);
    const std::string bytes = PropertySetBuilder(FMTID_SUMMARY_INFORMATION)
                                  .codePage(1252)
                                  .lpstr(2, "Caf\xE9")
                                  .lpwstr(4, u"\u00C5sa")
                                  .i2(14, -3)
                                  .i4(15, 123456)
                                  .fileTime(12, created)
                                  .raw(16, VT_VECTOR | VT_LPSTR, {0, 0, 0, 0})
                                  .build();
    PropertySetStream stream;
    ASSERT_TRUE(stream.parse(bytes).ok());
    const PropertySection* section = stream.section(FMTID_SUMMARY_INFORMATION);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(stream.section(FMTID_DOCUMENT_SUMMARY_INFORMATION), nullptr);
    EXPECT_EQ(section->codePage, 1252);
    EXPECT_EQ(section->properties.at(2).text, "Caf\u00E9");
    EXPECT_EQ(section->properties.at(4).text, "\u00C5sa");
    EXPECT_EQ(section->properties.at(14).integer, -3);
    EXPECT_EQ(section->properties.at(15).integer, 123456);
    EXPECT_EQ(section->properties.at(12).fileTime, created);
    EXPECT_EQ(section->properties.at(16).type, VT_VECTOR | VT_LPSTR);
    EXPECT_FALSE(section->properties.at(16).hasValue);
}

TEST(PropertySetStream, EightBitTextsUseTheSetsCodePage)
{
    struct Case {
        uint16_t codePage;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {1252, "\x80 5", "\u20AC 5"},
        {65001, "\xC3\xA9t\xC3\xA9", "\u00E9t\u00E9"},
        {1200, std::string("H\0i\0", 4), "Hi"},
    };
    for (const Case& c : cases) {
        const std::string bytes = PropertySetBuilder(FMTID_SUMMARY_INFORMATION).codePage(c.codePage).lpstr(2, c.bytes).build();
        PropertySetStream stream;
        ASSERT_TRUE(stream.parse(bytes).ok()) << c.codePage;
        EXPECT_EQ(stream.sections().at(0).properties.at(2).text, c.expected) << c.codePage;
    }
}

TEST(PropertySetStream, DamagedStreams)
{
    const std::string good =
        PropertySetBuilder(FMTID_SUMMARY_INFORMATION).codePage(1252).lpstr(2, "Title").i4(14, 5).build();
    // Offsets in the stream: section list at 28 (format id) and 44 (offset);
    // the section at 48: size, count, then (id, offset) pairs from 56.
    struct Case {
        const char* what;
        std::string bytes;
        ErrorCode expected;
    };
    std::vector<Case> cases;
    cases.push_back({"no byte-order mark", "\x00\x01" + good.substr(2), ErrorCode::NotThisFormat});
    cases.push_back({"header cut", good.substr(0, 20), ErrorCode::Truncated});
    {
        std::string bytes = good;
        Put32(bytes, 24, 0xFFFFFFFF);
        cases.push_back({"section count", bytes, ErrorCode::Corrupt});
    }
    {
        std::string bytes = good;
        Put32(bytes, 44, 0x7FFFFFF0);
        cases.push_back({"section offset", bytes, ErrorCode::Corrupt});
    }
    {
        std::string bytes = good;
        Put32(bytes, 48, 0x10000000);
        cases.push_back({"section size", bytes, ErrorCode::Corrupt});
    }
    {
        std::string bytes = good;
        Put32(bytes, 52, 0x20000000);
        cases.push_back({"property count", bytes, ErrorCode::Corrupt});
    }
    for (const Case& c : cases) {
        PropertySetStream stream;
        EXPECT_EQ(stream.parse(c.bytes).code, c.expected) << c.what;
        EXPECT_TRUE(stream.sections().empty()) << c.what;
    }

    // A property whose offset or length leaves its section is dropped; the
    // others stay.
    std::string badOffset = good;
    Put32(badOffset, 56 + 8 + 4, 0x00FFFFFF); // offset of property 2
    PropertySetStream stream;
    ASSERT_TRUE(stream.parse(badOffset).ok());
    EXPECT_EQ(stream.sections().at(0).properties.count(2), 0u);
    EXPECT_EQ(stream.sections().at(0).properties.at(14).integer, 5);

    std::string badLength = good;
    const uint32_t titleOffset = uint8_t(good[56 + 12]) | uint8_t(good[56 + 13]) << 8;
    Put32(badLength, 48 + titleOffset + 4, 0xFFFFFF00); // the string's byte count
    ASSERT_TRUE(stream.parse(badLength).ok());
    EXPECT_FALSE(stream.sections().at(0).properties.at(2).hasValue);
}

TEST(PropertySetStream, EntriesSharingOneStringDoNotMultiplyIt)
{
    PropertySetBuilder builder(FMTID_SUMMARY_INFORMATION);
    builder.lpstr(2, std::string(600, 'x'));
    for (uint32_t id = 3; id < 200; ++id)
        builder.i4(id, 0);
    std::string bytes = builder.build();
    const uint32_t stringOffset = uint8_t(bytes[56 + 4]) | uint8_t(bytes[56 + 5]) << 8;
    for (uint32_t i = 1; i < 198; ++i)
        Put32(bytes, 56 + 8 * i + 4, stringOffset); // every entry names the one long string
    PropertySetStream stream;
    ASSERT_TRUE(stream.parse(bytes).ok());
    size_t decoded = 0;
    for (const auto& [id, value] : stream.sections().at(0).properties)
        decoded += value.text.size();
    EXPECT_GE(decoded, 600u);
    EXPECT_LE(decoded, bytes.size());
}

TEST(PropertySetStream, FormatIdText)
{
    const FormatId id = ParseFormatId("F29F85E0-4FF9-1068-AB91-08002B27B3D9");
    const uint8_t stored[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
    EXPECT_TRUE(std::equal(id.begin(), id.end(), stored));
}
