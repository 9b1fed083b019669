#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

using namespace orbica::text;

namespace {

const std::string FFFD = "\xEF\xBF\xBD";

struct SanitizeCase {
    const char* name;
    std::string input;
    std::string expected;
};

} // namespace

TEST(TextUtf8Sanitize, IllFormedSequencesBecomeOneReplacementEach)
{
    const SanitizeCase cases[] = {
        {"ascii", "plain", "plain"},
        {"valid 2-4 byte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5"},
        {"lone continuation", "a\x80z", "a" + FFFD + "z"},
        {"truncated 3-byte at end", "a\xE2\x82", "a" + FFFD},
        {"truncated 3-byte in middle", "\xE2\x82z", FFFD + "z"},
        {"two invalid lead bytes", "\xFF\xFE", FFFD + FFFD},
        {"overlong slash", "\xC0\xAF", FFFD + FFFD},
        {"overlong 3-byte", "\xE0\x80\xAF", FFFD + FFFD + FFFD},
        {"surrogate D800", "\xED\xA0\x80", FFFD + FFFD + FFFD},
        {"above U+10FFFF", "\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},
        {"latin-1 e acute", "caf\xE9", "caf" + FFFD},
        {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const SanitizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = SanitizeUtf8(c.input);
        EXPECT_EQ(out, c.expected);
        EXPECT_TRUE(IsValidUtf8(out));
        EXPECT_EQ(IsValidUtf8(c.input), c.input == c.expected);
    }
}

TEST(TextUtf8Decode, AlwaysAdvancesAndRoundTripsCodePoints)
{
    const std::u32string codePoints = {U'A', 0xE9, 0x20AC, 0x1F3B5, 0x10FFFF, 0};
    const std::string bytes = CodePointsToUtf8(codePoints);
    EXPECT_EQ(Utf8ToCodePoints(bytes), codePoints);

    // Surrogates and out-of-range values cannot be written.
    EXPECT_EQ(CodePointsToUtf8(std::u32string{0xD800, 0x110000}), FFFD + FFFD);

    const std::string junk = "\xF0\x9F\x8E\xE2\x80\xC3";
    size_t position = 0;
    size_t steps = 0;
    while (position < junk.size()) {
        const size_t before = position;
        EXPECT_EQ(DecodeUtf8(junk, position), REPLACEMENT_CHARACTER);
        EXPECT_GT(position, before);
        ++steps;
    }
    EXPECT_EQ(steps, 3u);
    EXPECT_EQ(CountCodePoints(junk), 3u);
}

TEST(TextUtf16, SurrogatePairsAndLoneSurrogates)
{
    EXPECT_EQ(Utf16ToUtf8(u"a\u00e9\u20ac"), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83C, 0xDFB5}), "\xF0\x9F\x8E\xB5");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'x', 0xD83C}), "x" + FFFD);           // high at end
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDFB5, u'x'}), FFFD + "x");           // low alone
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83C, 0xD83C, 0xDFB5}), FFFD + "\xF0\x9F\x8E\xB5");

    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x8E\xB5"), (std::u16string{0xD83C, 0xDFB5}));
    EXPECT_EQ(Utf8ToUtf16("a\xFF"), (std::u16string{u'a', 0xFFFD}));
}

TEST(TextUtf16, BytesInEitherOrder)
{
    const std::string little("T\0i\0\x3C\xD8\xB5\xDF", 8);
    const std::string big("\0T\0i\xD8\x3C\xDF\xB5", 8);
    EXPECT_EQ(Utf16BytesToUtf8(little, ByteOrder::LittleEndian), "Ti\xF0\x9F\x8E\xB5");
    EXPECT_EQ(Utf16BytesToUtf8(big, ByteOrder::BigEndian), "Ti\xF0\x9F\x8E\xB5");
    EXPECT_EQ(Utf8ToUtf16Bytes("Ti\xF0\x9F\x8E\xB5", ByteOrder::LittleEndian), little);
    EXPECT_EQ(Utf8ToUtf16Bytes("Ti\xF0\x9F\x8E\xB5", ByteOrder::BigEndian), big);

    // Odd trailing byte, and a zero-padded field.
    EXPECT_EQ(Utf16BytesToUtf8(std::string("A\0B", 3), ByteOrder::LittleEndian), "A" + FFFD);
    EXPECT_EQ(Utf16BytesToUtf8(std::string("A\0\0\0Z\0", 6), ByteOrder::LittleEndian, true), "A");
    EXPECT_EQ(Utf16BytesToUtf8(std::string("A\0\0\0Z\0", 6), ByteOrder::LittleEndian, false),
              std::string("A\0Z", 3));
    EXPECT_EQ(Utf16BytesToUtf8(nullptr, 4, ByteOrder::LittleEndian), "");
}

TEST(TextLatin1, EveryByteIsItsCodePoint)
{
    EXPECT_EQ(Latin1ToUtf8("caf\xE9 \xFF\x80"), "caf\xC3\xA9 \xC3\xBF\xC2\x80");
}
