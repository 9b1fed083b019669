#include "enrol/picture/StoredPictureDepth.h"

#include "platform/core/ByteCursor.h"

#include <cstdint>

namespace orbica::enrol {

namespace {

constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1A\n";
constexpr std::string_view EXIF_HEADER{"Exif\0\0", 6};

// GIF logical screen descriptor:
//   offset size meaning
//   0      6    "GIF87a" or "GIF89a"
//   6      4    width, height (little-endian)
//   10     1    bit 7 global colour table, bits 0-2: bits per pixel - 1
int GifBits(std::string_view head)
{
    if (head.size() < 11)
        return 0;
    return (uint8_t(head[10]) & 0x07) + 1;
}

// BMP: file header (14 bytes, "BM"), then the DIB header: its size (4),
// and the bit count (2) at offset 10 of a 12-byte OS/2 header, at 14 of
// the others.
int BmpBits(std::string_view head)
{
    ByteCursor cursor(head);
    if (!cursor.skip(14))
        return 0;
    const uint32_t dibSize = cursor.u32le();
    if (!cursor.skip(dibSize == 12 ? 6 : 10))
        return 0;
    uint16_t bits = 0;
    return cursor.readU16LE(bits) ? bits : 0;
}

// PNG: the first chunk is IHDR (length, "IHDR", width, height, bit depth,
// colour type); samples per pixel by colour type: 0 grey 1, 2 RGB 3,
// 3 palette 1, 4 grey and alpha 2, 6 RGBA 4.
int PngBits(std::string_view head)
{
    if (head.size() < 8 + 8 + 10 || head.substr(12, 4) != "IHDR")
        return 0;
    const int depth = uint8_t(head[24]);
    switch (uint8_t(head[25])) {
    case 0:
    case 3: return depth;
    case 2: return depth * 3;
    case 4: return depth * 2;
    case 6: return depth * 4;
    default: return 0;
    }
}

// JPEG: segments (0xFF, marker, big-endian length including itself) up to a
// start-of-frame (0xC0-0xCF but 0xC4, 0xC8, 0xCC), whose data begins with
// precision (1), height (2), width (2) and the component count (1).
int JpegBits(std::string_view head)
{
    ByteCursor cursor(head);
    if (!cursor.skip(2))
        return 0;
    while (cursor.remaining() >= 4) {
        uint8_t fill = 0, marker = 0;
        cursor.readU8(fill);
        if (fill != 0xFF)
            return 0;
        cursor.readU8(marker);
        if (marker == 0xFF) {
            cursor.seek(cursor.position() - 1); // fill bytes before a marker
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue; // markers without a length
        uint16_t length = 0;
        if (!cursor.readU16BE(length) || length < 2)
            return 0;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            uint8_t precision = 0, components = 0;
            if (!cursor.readU8(precision) || !cursor.skip(4) || !cursor.readU8(components))
                return 0;
            return precision * components;
        }
        if (!cursor.skip(length - 2u))
            return 0;
    }
    return 0;
}

// PNM: "P1" to "P6", then width, height and (but for P1, P4) the largest
// sample value, as decimal tokens between blanks and "#" comments.
int PnmBits(std::string_view head)
{
    const char kind = head[1];
    if (kind == '1' || kind == '4')
        return 1;
    size_t position = 2;
    uint64_t numbers[3] = {};
    for (uint64_t& number : numbers) {
        while (position < head.size() && (head[position] == '#' || head[position] == ' ' || head[position] == '\t' ||
                                          head[position] == '\r' || head[position] == '\n')) {
            if (head[position] == '#')
                while (position < head.size() && head[position] != '\n')
                    ++position;
            else
                ++position;
        }
        const size_t start = position;
        while (position < head.size() && head[position] >= '0' && head[position] <= '9' && number < 1000000)
            number = number * 10 + uint64_t(head[position++] - '0');
        if (position == start)
            return 0;
    }
    const int sampleBits = numbers[2] > 255 ? 16 : 8;
    return kind == '3' || kind == '6' ? sampleBits * 3 : sampleBits;
}

} // namespace

int StoredBitsPerPixel(std::string_view head)
{
    if (head.size() >= 6 && (head.substr(0, 6) == "GIF87a" || head.substr(0, 6) == "GIF89a"))
        return GifBits(head);
    if (head.size() >= 2 && head.substr(0, 2) == "BM")
        return BmpBits(head);
    if (head.size() >= PNG_SIGNATURE.size() && head.substr(0, PNG_SIGNATURE.size()) == PNG_SIGNATURE)
        return PngBits(head);
    if (head.size() >= 3 && uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xD8 && uint8_t(head[2]) == 0xFF)
        return JpegBits(head);
    if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6')
        return PnmBits(head);
    return 0;
}

std::string ExifBlockOf(std::string_view head)
{
    if (head.size() >= 4 && (head.substr(0, 4) == std::string_view("II*\0", 4) ||
                             head.substr(0, 4) == std::string_view("MM\0*", 4)))
        return std::string(EXIF_HEADER) + std::string(head);
    if (head.size() < PNG_SIGNATURE.size() || head.substr(0, PNG_SIGNATURE.size()) != PNG_SIGNATURE)
        return std::string(head);
    // PNG chunks: length (4, big-endian), type (4), data, CRC (4).
    ByteCursor cursor(head);
    cursor.skip(PNG_SIGNATURE.size());
    while (cursor.remaining() >= 12) {
        const uint32_t length = cursor.u32be();
        const std::string_view type = cursor.readView(4);
        if (length > cursor.remaining())
            break;
        if (type == "eXIf")
            return std::string(EXIF_HEADER) + std::string(cursor.readView(length));
        if (type == "IEND")
            break;
        if (!cursor.skip(length + 4u))
            break;
    }
    return std::string();
}

} // namespace orbica::enrol
