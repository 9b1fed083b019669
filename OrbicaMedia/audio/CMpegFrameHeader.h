// The four-byte header of an MPEG audio frame (Layers I, II and III of
// MPEG-1, MPEG-2 and MPEG-2.5), read as one big-endian word.
//
//   bits   field              refused values
//   31-21  frame sync         any bit 0
//   20-19  version            01 (00 MPEG-2.5, 10 MPEG-2, 11 MPEG-1)
//   18-17  layer              00 (01 III, 10 II, 11 I)
//   16     protection
//   15-12  bit-rate index     0 (free format), 15
//   11-10  sample-rate index  3
//   9      padding            one slot more in the frame
//   8      private
//   7-6    channel mode       0 stereo, 1 joint, 2 dual, 3 single
//   5-2    mode extension, copyright, original
//   1-0    emphasis           2
#pragma once

#include <cstdint>
#include <string>

namespace orbica::media {

class CMpegFrameHeader {
public:
    CMpegFrameHeader() = default;
    explicit CMpegFrameHeader(uint32_t word) : m_word(word) {}
    // From four bytes in file order.
    static CMpegFrameHeader FromBytes(const uint8_t* bytes);

    uint32_t word() const { return m_word; }
    bool isValid() const;

    // "1", "2" or "2.5" ("0" for the reserved version).
    std::string versionText() const;
    bool isMpeg1() const { return versionBits() == 3; }
    int layer() const { return 4 - static_cast<int>(LayerBits()); } // 1, 2 or 3 when valid
    int bitrateKbps() const;       // 0 for index 0 and 15
    int sampleRate() const;        // Hz, 0 for index 3
    int channelMode() const { return static_cast<int>((m_word >> 6) & 3); }
    const char* channelModeName() const;
    // Bytes from this header to the next; 0 when the header is not valid.
    uint32_t frameLength() const;
    int samplesPerFrame() const;   // 384, 1152 or 576
    // Same version, layer and sample rate: frames of one stream.
    bool isSameStream(const CMpegFrameHeader& other) const;

private:
    uint32_t versionBits() const { return (m_word >> 19) & 3; }
    uint32_t LayerBits() const { return (m_word >> 17) & 3; }

    uint32_t m_word = 0; // the header bytes, most significant first
};

} // namespace orbica::media
