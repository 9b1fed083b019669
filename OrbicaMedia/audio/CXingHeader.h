// The Xing (variable bit rate) or Info (constant bit rate, written by LAME)
// header that encoders put in the first frame of an MP3 stream.
//
// Offsets from the frame start:
//   tag at 36   MPEG-1, not single channel
//          21   MPEG-1 single channel, or MPEG-2/2.5 not single channel
//          13   MPEG-2/2.5 single channel
//   tag+0   4   "Xing" or "Info"
//   tag+4   4   flags, big-endian; bit 0: a frame count follows
//   tag+8   4   frame count, big-endian (flag bit 0)
//   then    4   bytes of the stream, big-endian (flag bit 1)
#pragma once

#include "OrbicaMedia/audio/CMpegFrameHeader.h"

#include <cstddef>
#include <cstdint>

namespace orbica::media {

class CXingHeader {
public:
    // Looks for the header in the first bytes of a frame (frame[0..size)).
    static CXingHeader Read(const CMpegFrameHeader& header, const uint8_t* frame, size_t size);

    bool isFound() const { return m_found; }
    // "Xing": the encoder marks the stream as variable bit rate.
    bool isVariableBitrate() const { return m_found && !m_isInfo; }
    // The frame count, -1 when the header carries none.
    int64_t frameCount() const { return m_frameCount; }
    // Bytes of the stream, the Xing frame included; -1 when not given.
    int64_t streamBytes() const { return m_streamBytes; }

private:
    bool m_found = false;       // a Xing or Info tag at its place
    bool m_isInfo = false;      // the tag is "Info"
    int64_t m_frameCount = -1;  // frames of the stream, -1 when not given
    int64_t m_streamBytes = -1; // bytes of the stream, -1 when not given
};

} // namespace orbica::media
