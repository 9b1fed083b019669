#include "enrol/picture/PictureHeader.h"

#include <array>

namespace orbica::enrol {

namespace {

using Result = PictureHeader::Result;

// A header walk over head: every read is checked against head, and a read
// that needs bytes past it records how many leading bytes would do.
class HeadCursor {
public:
    HeadCursor(std::string_view head, uint64_t fileSize) : m_head(head), m_fileSize(fileSize) {}

    // True when [position, position + count) lies in head; otherwise
    // remembers position + count as the bytes needed.
    bool Has(size_t position, size_t count)
    {
        if (position <= m_head.size() && count <= m_head.size() - position)
            return true;
        if (m_need == 0)
            m_need = position + count;
        return false;
    }
    uint8_t U8(size_t position) const { return static_cast<uint8_t>(m_head[position]); }
    uint16_t U16BE(size_t position) const { return static_cast<uint16_t>(U8(position) << 8 | U8(position + 1)); }
    uint32_t U32BE(size_t position) const
    {
        return static_cast<uint32_t>(U16BE(position)) << 16 | U16BE(position + 2);
    }
    std::string_view View(size_t position, size_t count) const { return m_head.substr(position, count); }

    // The answer when a read ran out of head: NeedMore while the file has
    // the bytes, else the header is truncated (Unknown).
    PictureHeader OutOfBytes() const
    {
        PictureHeader header;
        if (m_need > m_head.size() && m_need <= m_fileSize) {
            header.result = Result::NeedMore;
            header.needBytes = m_need;
        }
        return header;
    }

private:
    std::string_view m_head;
    uint64_t m_fileSize;
    size_t m_need = 0; // bytes the first failed read needed
};

PictureHeader Found(int width, int height, int bits, bool hasAlpha = false)
{
    PictureHeader header;
    header.hasAlpha = hasAlpha;
    header.result = Result::Read;
    header.width = width;
    header.height = height;
    header.bitsPerPixel = bits;
    return header;
}

// --- JPEG -----------------------------------------------------------------
//
// SOI (FF D8), then segments up to the first start of scan:
//   offset size meaning
//   0      1    FF (fill bytes FF may repeat)
//   1      1    marker
//   2      2    length, big-endian, counting itself (not for RSTn, TEM)
//   4      ...  data
// Start of frame (SOF0, 1, 2 and the arithmetic SOF9, 10, the processes a
// baseline decoder library takes):
//   4 precision, 5 height (2), 7 width (2), 9 components; per component
//   id (1), sampling factors (1, each nibble 1-4), quantisation table (1).
// Start of scan: 4 components (1-4); per component id (1), tables (1).
constexpr uint8_t SOF0 = 0xC0, SOF1 = 0xC1, SOF2 = 0xC2, DHT = 0xC4, SOF9 = 0xC9, SOF10 = 0xCA;
constexpr uint8_t EOI = 0xD9, SOS = 0xDA, DQT = 0xDB, DRI = 0xDD, APP0 = 0xE0, APP15 = 0xEF, COM = 0xFE;
constexpr int JPEG_PRECISION = 8;
constexpr int MAX_JPEG_SIDE = 65500;
constexpr int MAX_FRAME_COMPONENTS = 10;
constexpr int MAX_SCAN_COMPONENTS = 4;
constexpr int MAX_TABLE_INDEX = 3;
// A picture's header has a few dozen segments; a file of thousands of tiny
// ones is left to the decoder.
constexpr int MAX_JPEG_SEGMENTS = 1024;

struct JpegFrame {
    bool seen = false;
    int width = 0, height = 0, components = 0;
    std::array<uint8_t, MAX_FRAME_COMPONENTS> ids{};
};

bool ReadFrame(HeadCursor& cursor, size_t data, size_t length, JpegFrame* frame)
{
    if (frame->seen || length < 6)
        return false;
    const int precision = cursor.U8(data);
    frame->height = cursor.U16BE(data + 1);
    frame->width = cursor.U16BE(data + 3);
    frame->components = cursor.U8(data + 5);
    if (precision != JPEG_PRECISION || frame->width == 0 || frame->height == 0 || frame->width > MAX_JPEG_SIDE ||
        frame->height > MAX_JPEG_SIDE || frame->components == 0 || frame->components > MAX_FRAME_COMPONENTS ||
        length != 6u + 3u * static_cast<size_t>(frame->components))
        return false;
    for (int i = 0; i < frame->components; ++i) {
        const size_t component = data + 6 + 3 * static_cast<size_t>(i);
        const uint8_t sampling = cursor.U8(component + 1);
        if ((sampling >> 4) < 1 || (sampling >> 4) > 4 || (sampling & 0x0F) < 1 || (sampling & 0x0F) > 4)
            return false;
        frame->ids[static_cast<size_t>(i)] = cursor.U8(component);
    }
    frame->seen = true;
    return true;
}

bool ScanFits(HeadCursor& cursor, size_t data, size_t length, const JpegFrame& frame)
{
    if (!frame.seen || length < 1)
        return false;
    const int count = cursor.U8(data);
    if (count < 1 || count > MAX_SCAN_COMPONENTS || length != 4u + 2u * static_cast<size_t>(count))
        return false;
    std::array<bool, MAX_FRAME_COMPONENTS> used{};
    for (int i = 0; i < count; ++i) {
        const uint8_t id = cursor.U8(data + 1 + 2 * static_cast<size_t>(i));
        int match = -1;
        for (int c = 0; c < frame.components; ++c)
            if (frame.ids[static_cast<size_t>(c)] == id && !used[static_cast<size_t>(c)])
                match = c;
        if (match < 0)
            return false;
        used[static_cast<size_t>(match)] = true;
    }
    return true;
}

// Huffman tables: per table an index (class 0 or 1 in the high nibble, 0-3
// in the low), 16 code counts and as many values as they sum to.
bool HuffmanTablesFit(HeadCursor& cursor, size_t data, size_t length)
{
    size_t position = data, left = length;
    while (left > 16) {
        const uint8_t index = cursor.U8(position);
        if ((index >> 4) > 1 || (index & 0x0F) > MAX_TABLE_INDEX)
            return false;
        size_t count = 0;
        for (size_t i = 1; i <= 16; ++i)
            count += cursor.U8(position + i);
        left -= 17;
        if (count > 256 || count > left)
            return false;
        position += 17 + count;
        left -= count;
    }
    return left == 0;
}

// Quantisation tables: per table precision (high nibble, 0 or 1) and index
// (low, 0-3), then 64 entries of one or two bytes.
bool QuantisationTablesFit(HeadCursor& cursor, size_t data, size_t length)
{
    size_t position = data, left = length;
    while (left > 0) {
        const uint8_t index = cursor.U8(position);
        const size_t entryBytes = (index >> 4) + 1u;
        if (entryBytes > 2 || (index & 0x0F) > MAX_TABLE_INDEX || left < 1 + 64 * entryBytes)
            return false;
        position += 1 + 64 * entryBytes;
        left -= 1 + 64 * entryBytes;
    }
    return true;
}

PictureHeader ReadJpeg(std::string_view head, uint64_t fileSize)
{
    HeadCursor cursor(head, fileSize);
    JpegFrame frame;
    size_t position = 2; // behind SOI
    for (int segment = 0; segment < MAX_JPEG_SEGMENTS; ++segment) {
        if (!cursor.Has(position, 2))
            return cursor.OutOfBytes();
        if (cursor.U8(position) != 0xFF)
            return {}; // garbage between segments
        while (cursor.U8(position + 1) == 0xFF) {
            ++position;
            if (!cursor.Has(position, 2))
                return cursor.OutOfBytes();
        }
        const uint8_t marker = cursor.U8(position + 1);
        if (!cursor.Has(position + 2, 2))
            return cursor.OutOfBytes();
        const size_t length = cursor.U16BE(position + 2);
        if (length < 2)
            return {};
        const size_t data = position + 4, dataLength = length - 2;
        const bool opaque = (marker >= APP0 && marker <= APP15) || marker == COM;
        if (!opaque && !cursor.Has(data, dataLength))
            return cursor.OutOfBytes();
        switch (marker) {
        case SOF0:
        case SOF1:
        case SOF2:
        case SOF9:
        case SOF10:
            if (!ReadFrame(cursor, data, dataLength, &frame))
                return {};
            break;
        case SOS:
            if (!ScanFits(cursor, data, dataLength, frame))
                return {};
            return Found(frame.width, frame.height, JPEG_PRECISION * frame.components);
        case DHT:
            if (!HuffmanTablesFit(cursor, data, dataLength))
                return {};
            break;
        case DQT:
            if (!QuantisationTablesFit(cursor, data, dataLength))
                return {};
            break;
        case DRI:
            if (dataLength != 2)
                return {};
            break;
        default:
            // APPn and comments are skipped by their length; any other
            // marker (EOI before a scan, other processes, arithmetic
            // conditioning, restarts out of place) is the decoder's call.
            if (!opaque || marker == EOI)
                return {};
            break;
        }
        position = data + dataLength;
    }
    return {};
}

// --- PNG ------------------------------------------------------------------
//
// Signature (8), then chunks: length (4, big-endian, at most 2^31 - 1),
// type (4 letters), data, CRC-32 of type and data (4). IHDR comes first:
//   0 width (4), 4 height (4), 8 bit depth, 9 colour type, 10 compression
//   method (0), 11 filter method (0), 12 interlace method (0 or 1).
// Chunks up to the first IDAT make the header; a palette picture needs its
// PLTE before it.
constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1A\n";
constexpr uint32_t MAX_CHUNK_LENGTH = 0x7FFFFFFFu;
constexpr uint32_t MAX_PNG_SIDE = 1000000; // the decoder library's limit
// Any chunk up to this size passes the decoder library's chunk size limit
// (a larger IDAT may too, by a rule of its own: the decoder's call).
constexpr uint32_t MAX_PLAIN_CHUNK_LENGTH = 8000000;
constexpr int MAX_PNG_CHUNKS = 1024;
constexpr int COLOUR_GREY = 0, COLOUR_RGB = 2, COLOUR_PALETTE = 3, COLOUR_GREY_ALPHA = 4, COLOUR_RGBA = 6;

uint32_t Crc32(std::string_view bytes)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (char byte : bytes)
        crc = table[(crc ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Samples per pixel of a valid colour type and depth pair, else 0.
int PngSamples(int colourType, int depth)
{
    switch (colourType) {
    case COLOUR_GREY:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 ? 1 : 0;
    case COLOUR_PALETTE:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 ? 1 : 0;
    case COLOUR_RGB:
        return depth == 8 || depth == 16 ? 3 : 0;
    case COLOUR_GREY_ALPHA:
        return depth == 8 || depth == 16 ? 2 : 0;
    case COLOUR_RGBA:
        return depth == 8 || depth == 16 ? 4 : 0;
    default:
        return 0;
    }
}

bool IsChunkType(std::string_view type)
{
    for (char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

PictureHeader ReadPng(std::string_view head, uint64_t fileSize)
{
    HeadCursor cursor(head, fileSize);
    size_t position = PNG_SIGNATURE.size();
    uint32_t width = 0, height = 0;
    int depth = 0, colourType = -1, samples = 0;
    bool palette = false;
    for (int chunk = 0; chunk < MAX_PNG_CHUNKS; ++chunk) {
        if (!cursor.Has(position, 8))
            return cursor.OutOfBytes();
        const uint32_t length = cursor.U32BE(position);
        const std::string_view type = cursor.View(position + 4, 4);
        if (length > MAX_CHUNK_LENGTH || !IsChunkType(type))
            return {};
        if (chunk == 0 && (type != "IHDR" || length != 13))
            return {};
        if (type == "IDAT") {
            if ((colourType == COLOUR_PALETTE && !palette) || length > MAX_PLAIN_CHUNK_LENGTH)
                return {};
            return Found(static_cast<int>(width), static_cast<int>(height), depth * samples,
                         colourType == COLOUR_GREY_ALPHA || colourType == COLOUR_RGBA);
        }
        if (!cursor.Has(position + 8, size_t{length} + 4))
            return cursor.OutOfBytes();
        const size_t data = position + 8;
        if (Crc32(cursor.View(position + 4, size_t{length} + 4)) != cursor.U32BE(data + length))
            return {};
        if (type == "IHDR") {
            if (chunk != 0)
                return {};
            width = cursor.U32BE(data);
            height = cursor.U32BE(data + 4);
            depth = cursor.U8(data + 8);
            colourType = cursor.U8(data + 9);
            samples = PngSamples(colourType, depth);
            if (width == 0 || height == 0 || width > MAX_PNG_SIDE || height > MAX_PNG_SIDE || samples == 0 ||
                cursor.U8(data + 10) != 0 || cursor.U8(data + 11) != 0 || cursor.U8(data + 12) > 1)
                return {};
        } else if (type == "PLTE") {
            const uint32_t entries = length / 3;
            const bool allowed = colourType == COLOUR_PALETTE || colourType == COLOUR_RGB || colourType == COLOUR_RGBA;
            const uint32_t most = colourType == COLOUR_PALETTE ? (1u << depth) : 256u;
            if (palette || !allowed || length % 3 != 0 || entries == 0 || entries > most)
                return {};
            palette = true;
        } else if (type[0] >= 'A' && type[0] <= 'Z') {
            return {}; // another critical chunk (or IEND) before the picture data
        }
        position = data + length + 4;
    }
    return {};
}

} // namespace

PictureHeader ReadPictureHeader(std::string_view head, uint64_t fileSize)
{
    if (head.size() >= 3 && static_cast<uint8_t>(head[0]) == 0xFF && static_cast<uint8_t>(head[1]) == 0xD8)
        return ReadJpeg(head, fileSize);
    if (head.substr(0, PNG_SIGNATURE.size()) == PNG_SIGNATURE)
        return ReadPng(head, fileSize);
    return {};
}

} // namespace orbica::enrol
