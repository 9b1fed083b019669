// UTF-8 decoding follows the table of well-formed byte sequences:
//
//   code points        byte 1   byte 2   byte 3   byte 4
//   U+0000..007F       00..7F
//   U+0080..07FF       C2..DF   80..BF
//   U+0800..0FFF       E0       A0..BF   80..BF
//   U+1000..CFFF       E1..EC   80..BF   80..BF
//   U+D000..D7FF       ED       80..9F   80..BF
//   U+E000..FFFF       EE..EF   80..BF   80..BF
//   U+10000..3FFFF     F0       90..BF   80..BF   80..BF
//   U+40000..FFFFF     F1..F3   80..BF   80..BF   80..BF
//   U+100000..10FFFF   F4       80..8F   80..BF   80..BF
//
// A sequence stops being well-formed at the first byte outside its column;
// the bytes before that byte are one maximal ill-formed subsequence.
#include "platform/text/Utf8.h"

namespace orbica::text {
namespace {

// Length of the sequence a lead byte starts, 0 for a byte that cannot lead.
int SequenceLength(uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF5)
        return 4;
    return 0;
}

// Allowed range of the second byte after a lead byte.
void SecondByteRange(uint8_t lead, uint8_t& low, uint8_t& high)
{
    low = 0x80;
    high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
}

// Length of the maximal ill-formed subsequence at position (>= 1), where no
// well-formed sequence starts: the lead byte and the bytes after it that
// still fit its column.
size_t IllFormedLength(std::string_view bytes, size_t position)
{
    const auto lead = static_cast<uint8_t>(bytes[position]);
    const size_t length = static_cast<size_t>(SequenceLength(lead));
    if (length <= 1)
        return 1;
    const size_t available = bytes.size() - position;
    size_t i = 1;
    for (; i < length && i < available; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[position + i]);
        uint8_t low = 0x80, high = 0xBF;
        if (i == 1)
            SecondByteRange(lead, low, high);
        if (byte < low || byte > high)
            break;
    }
    return i;
}

uint16_t ReadUnit(const uint8_t* p, ByteOrder order)
{
    return order == ByteOrder::LittleEndian ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                                            : static_cast<uint16_t>((p[0] << 8) | p[1]);
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    size_t position = 0;
    char32_t c = 0;
    while (position < bytes.size()) {
        if (static_cast<uint8_t>(bytes[position]) < 0x80) {
            ++position;
            continue;
        }
        const size_t length = DecodeWellFormedUtf8(bytes, position, c);
        if (length == 0)
            return false;
        position += length;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    size_t position = 0;
    char32_t c = 0;
    while (position < bytes.size()) {
        const size_t length = DecodeWellFormedUtf8(bytes, position, c);
        if (length == 0) {
            AppendUtf8(out, REPLACEMENT_CHARACTER);
            position += IllFormedLength(bytes, position);
            continue;
        }
        out.append(bytes.data() + position, length);
        position += length;
    }
    return out;
}

char32_t DecodeUtf8(std::string_view bytes, size_t& position)
{
    char32_t c = 0;
    const size_t length = DecodeWellFormedUtf8(bytes, position, c);
    if (length == 0) {
        position += IllFormedLength(bytes, position);
        return REPLACEMENT_CHARACTER;
    }
    position += length;
    return c;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > MAX_CODE_POINT)
        c = REPLACEMENT_CHARACTER;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u32string Utf8ToCodePoints(std::string_view bytes)
{
    std::u32string out;
    out.reserve(bytes.size());
    size_t position = 0;
    while (position < bytes.size())
        out.push_back(DecodeUtf8(bytes, position));
    return out;
}

std::string CodePointsToUtf8(std::u32string_view codePoints)
{
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints)
        AppendUtf8(out, c);
    return out;
}

size_t CountCodePoints(std::string_view bytes)
{
    size_t count = 0;
    size_t position = 0;
    while (position < bytes.size()) {
        DecodeUtf8(bytes, position);
        ++count;
    }
    return count;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
            continue;
        }
        AppendUtf8(out, unit); // a lone surrogate becomes U+FFFD there
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    size_t position = 0;
    while (position < bytes.size()) {
        const char32_t c = DecodeUtf8(bytes, position);
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string Utf16BytesToUtf8(const void* data, size_t size, ByteOrder order, bool stopAtNul)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes)
        size = 0;
    std::u16string units;
    units.reserve(size / 2);
    bool stopped = false;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint16_t unit = ReadUnit(bytes + i, order);
        if (unit == 0 && stopAtNul) {
            stopped = true;
            break;
        }
        units.push_back(static_cast<char16_t>(unit));
    }
    std::string out = Utf16ToUtf8(units);
    if (!stopped && size % 2 != 0)
        AppendUtf8(out, REPLACEMENT_CHARACTER);
    return out;
}

std::string Utf8ToUtf16Bytes(std::string_view text, ByteOrder order)
{
    const std::u16string units = Utf8ToUtf16(text);
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t unit : units) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        if (order == ByteOrder::LittleEndian) {
            out.push_back(low);
            out.push_back(high);
        } else {
            out.push_back(high);
            out.push_back(low);
        }
    }
    return out;
}

std::string Latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char byte : bytes)
        AppendUtf8(out, static_cast<uint8_t>(byte));
    return out;
}

} // namespace orbica::text
