#include "OrbicaMedia/audio/CXingHeader.h"

#include "platform/core/ByteCursor.h"

#include <cstring>

namespace orbica::media {

namespace {

constexpr uint32_t FLAG_FRAME_COUNT = 0x1;
constexpr uint32_t FLAG_STREAM_BYTES = 0x2;

size_t TagOffset(const CMpegFrameHeader& header)
{
    const bool single = header.channelMode() == 3;
    if (header.isMpeg1())
        return single ? 21 : 36;
    return single ? 13 : 21;
}

} // namespace

CXingHeader CXingHeader::Read(const CMpegFrameHeader& header, const uint8_t* frame, size_t size)
{
    CXingHeader result;
    ByteCursor cursor(frame, size);
    if (!cursor.skip(TagOffset(header)))
        return result;
    std::string_view tag = cursor.readView(4);
    if (tag != "Xing" && tag != "Info")
        return result;
    result.m_found = true;
    result.m_isInfo = tag == "Info";
    uint32_t flags = 0;
    uint32_t frames = 0;
    if (!cursor.readU32BE(flags))
        return result;
    if ((flags & FLAG_FRAME_COUNT) && cursor.readU32BE(frames))
        result.m_frameCount = frames;
    uint32_t bytes = 0;
    if ((flags & FLAG_STREAM_BYTES) && cursor.readU32BE(bytes))
        result.m_streamBytes = bytes;
    return result;
}

} // namespace orbica::media
