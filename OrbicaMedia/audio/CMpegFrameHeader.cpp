#include "OrbicaMedia/audio/CMpegFrameHeader.h"

namespace orbica::media {

namespace {

// kbps by [MPEG-1 ? 0 : 1][layer - 1][index]; MPEG-2.5 uses the MPEG-2 rows.
constexpr int BITRATES[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

// Hz by [version bits][index].
constexpr int SAMPLE_RATES[4][4] = {
    {11025, 12000, 8000, 0},  // MPEG-2.5
    {0, 0, 0, 0},             // reserved
    {22050, 24000, 16000, 0}, // MPEG-2
    {44100, 48000, 32000, 0}, // MPEG-1
};

constexpr const char* CHANNEL_MODE_NAMES[4] = {"Stereo", "Joint Stereo", "Dual Channel", "Single Channel"};

constexpr uint32_t SYNC_MASK = 0xFFE00000u;

} // namespace

CMpegFrameHeader CMpegFrameHeader::FromBytes(const uint8_t* bytes)
{
    return CMpegFrameHeader((static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
                            (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3]);
}

bool CMpegFrameHeader::isValid() const
{
    const uint32_t bitrateIndex = (m_word >> 12) & 15;
    const uint32_t rateIndex = (m_word >> 10) & 3;
    const uint32_t emphasis = m_word & 3;
    return (m_word & SYNC_MASK) == SYNC_MASK && versionBits() != 1 && LayerBits() != 0 && bitrateIndex != 0 &&
           bitrateIndex != 15 && rateIndex != 3 && emphasis != 2;
}

std::string CMpegFrameHeader::versionText() const
{
    switch (versionBits()) {
    case 3: return "1";
    case 2: return "2";
    case 0: return "2.5";
    default: return "0";
    }
}

int CMpegFrameHeader::bitrateKbps() const
{
    if (LayerBits() == 0)
        return 0;
    const int row = ((m_word >> 19) & 1) ? 0 : 1;
    return BITRATES[row][layer() - 1][(m_word >> 12) & 15];
}

int CMpegFrameHeader::sampleRate() const { return SAMPLE_RATES[versionBits()][(m_word >> 10) & 3]; }

const char* CMpegFrameHeader::channelModeName() const { return CHANNEL_MODE_NAMES[channelMode()]; }

uint32_t CMpegFrameHeader::frameLength() const
{
    if (!isValid())
        return 0;
    const uint32_t kbps = static_cast<uint32_t>(bitrateKbps());
    const uint32_t rate = static_cast<uint32_t>(sampleRate());
    const uint32_t padding = (m_word >> 9) & 1;
    switch (layer()) {
    case 1: return (12000 * kbps / rate + padding) * 4;
    case 2: return 144000 * kbps / rate + padding;
    default: return (isMpeg1() ? 144000 : 72000) * kbps / rate + padding;
    }
}

int CMpegFrameHeader::samplesPerFrame() const
{
    if (layer() == 1)
        return 384;
    return isMpeg1() || layer() == 2 ? 1152 : 576;
}

bool CMpegFrameHeader::isSameStream(const CMpegFrameHeader& other) const
{
    constexpr uint32_t STREAM_BITS = 0xFFFE0C00u; // sync, version, layer, sample-rate index
    return (m_word & STREAM_BITS) == (other.m_word & STREAM_BITS);
}

} // namespace orbica::media
