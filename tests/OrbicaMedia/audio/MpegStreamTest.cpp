// MPEG audio frame headers, the first-frame search and the stream values of
// the MP3 reader, on byte fixtures built in memory.
#include "AudioFixtures.h"

#include "OrbicaMedia/audio/CMP3Reader.h"
#include "OrbicaMedia/audio/CMpegFrameHeader.h"

#include <gtest/gtest.h>

using namespace audio_test;
using orbica::media::CMpegFrameHeader;

namespace {

struct HeaderCase {
    uint32_t word;
    bool valid;
    int kbps = 0;
    int sampleRate = 0;
    uint32_t frameLength = 0;
    const char* version = "";
    int layer = 0;
};

class FrameHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(FrameHeaderTest, DecodesOrRefuses)
{
    const HeaderCase& c = GetParam();
    CMpegFrameHeader header(c.word);
    ASSERT_EQ(header.isValid(), c.valid);
    if (!c.valid)
        return;
    EXPECT_EQ(header.bitrateKbps(), c.kbps);
    EXPECT_EQ(header.sampleRate(), c.sampleRate);
    EXPECT_EQ(header.frameLength(), c.frameLength);
    EXPECT_EQ(header.versionText(), c.version);
    EXPECT_EQ(header.layer(), c.layer);
}

INSTANTIATE_TEST_SUITE_P(
    Words, FrameHeaderTest,
    testing::Values(HeaderCase{MPEG1_L3_128K, true, 128, 44100, 417, "1", 3},
                    HeaderCase{MPEG1_L3_128K | 0x200, true, 128, 44100, 418, "1", 3}, // padding
                    HeaderCase{MPEG25_L3_16K_8000, true, 16, 8000, 144, "2.5", 3},
                    HeaderCase{0xFFF3A464, true, 96, 24000, 288, "2", 3},             // MPEG-2 L3, 24 kHz
                    HeaderCase{0xFFFDA004, true, 192, 44100, 626, "1", 2},            // Layer II
                    HeaderCase{0xFFFF9004, true, 288, 44100, 312, "1", 1},           // Layer I
                    HeaderCase{MPEG1_L3_128K | 0x2, false}, // emphasis 2
                    HeaderCase{0xFFFB0044, false},          // bit-rate index 0 (free format)
                    HeaderCase{0xFFFBF044, false},          // bit-rate index 15
                    HeaderCase{0xFFFB9C44, false},          // sample-rate index 3
                    HeaderCase{0xFFEB9044, false},          // version 01
                    HeaderCase{0xFFF99044, false},          // layer 00
                    HeaderCase{0xFF7B9044, false}),         // sync bit missing
    [](const testing::TestParamInfo<HeaderCase>& info) {
        char name[16];
        std::snprintf(name, sizeof name, "x%08X", info.param.word);
        return std::string(name);
    });

CGeneralTagsInfo Load(const Bytes& bytes, int expected = 1)
{
    CGeneralTagsInfo info;
    EXPECT_EQ(LoadBytes(bytes, CGeneralTagsInfo::TYPE_MP3, info), expected);
    return info;
}

TEST(Mp3StreamTest, ConstantBitRateDurationFromAudioSize)
{
    Bytes audio = Frames(MPEG1_L3_128K, 9593);
    audio.resize(4'000'000, '\0');
    CGeneralTagsInfo info = Load(audio);
    EXPECT_EQ(info.format, "MPEG 1 Layer III");
    EXPECT_EQ(info.channels, "Joint Stereo");
    EXPECT_EQ(info.bitrate, "128 kbps");
    EXPECT_EQ(info.length, "04:10");
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.audioSize, 4'000'000);
    EXPECT_EQ(info.track, 0);
    EXPECT_TRUE(info.title.empty());
}

TEST(Mp3StreamTest, DurationOfAnHourUsesHours)
{
    // 3700 s at 16 kbps is 7.4 MB of audio.
    Bytes audio = Frames(MPEG25_L3_16K_8000, 2);
    audio.resize(7'400'000, '\0');
    EXPECT_EQ(Load(audio).length, "01:01:40");
}

TEST(Mp3StreamTest, FrameSearchSlidesByteByByteAndNeedsAConfirmingFrame)
{
    // Junk of an odd length, a lone sync word that no frame follows, then
    // the stream.
    Bytes junk(1001, '\x11');
    junk.replace(500, 4, BigEndian32(MPEG1_L3_192K));
    CGeneralTagsInfo info = Load(junk + Frames(MPEG1_L3_64K, 20));
    EXPECT_EQ(info.bitrate, "64 kbps");

    CMpegFrameHeader header;
    Bytes stream = junk + Frames(MPEG1_L3_64K, 3);
    orbica::media::MemoryAudioSource streamSource(reinterpret_cast<const uint8_t*>(stream.data()), stream.size());
    EXPECT_EQ(orbica::media::CMP3Reader::FindFirstFrame(streamSource, 0, stream.size(), header), 1001);
}

TEST(Mp3StreamTest, NoFrameWithinTheSearchWindowIsNoMp3)
{
    Bytes bytes(orbica::media::CMP3Reader::FRAME_SEARCH_WINDOW + 10, '\0');
    Load(bytes + Frames(MPEG1_L3_128K, 10), 0);
    Load(Bytes(5000, '\xFF'), 0); // all sync bits, never a valid header
    Load("", 0);
    Load(BigEndian32(MPEG1_L3_128K), 1); // one header that reaches the end
}

TEST(Mp3StreamTest, MpegTwoPointFiveStream)
{
    CGeneralTagsInfo info = Load(Frames(MPEG25_L3_16K_8000, 50));
    EXPECT_EQ(info.format, "MPEG 2.5 Layer III");
    EXPECT_EQ(info.sampleRate, 8000);
    EXPECT_EQ(info.channels, "Single Channel");
}

TEST(Mp3StreamTest, XingHeaderAveragesTheFramesAfterIt)
{
    // 10 frames of 64 kbps and 10 of 192 kbps after the Xing frame.
    Bytes bytes = XingFrame(MPEG1_L3_128K, "Xing", true, 20) + Frames(MPEG1_L3_64K, 10) + Frames(MPEG1_L3_192K, 10);
    CGeneralTagsInfo info = Load(bytes);
    EXPECT_EQ(info.bitrate, "128 kbps(VBR) 20 frames");
    EXPECT_EQ(info.length, "00:00"); // 20 x 1152 / 44100 = 0.52 s
}

TEST(Mp3StreamTest, XingByteCountGivesTheAverageWhenItFitsTheFile)
{
    const Bytes frames = Frames(MPEG1_L3_64K, 10) + Frames(MPEG1_L3_192K, 10);
    // The byte count covers the first frame and only the 64 kbps frames:
    // 2080 bytes in 20 x 1152 samples at 44100 Hz are 32 kbps.
    CGeneralTagsInfo counted = Load(XingFrame(MPEG1_L3_128K, "Xing", true, 20, 417 + 2080) + frames);
    EXPECT_EQ(counted.bitrate, "32 kbps(VBR) 20 frames");
    // A count larger than the file is not believed: the frames are walked.
    CGeneralTagsInfo walked = Load(XingFrame(MPEG1_L3_128K, "Xing", true, 20, 0x7FFFFFFF) + frames);
    EXPECT_EQ(walked.bitrate, "128 kbps(VBR) 20 frames");
}

TEST(Mp3StreamTest, XingFrameCountGivesTheDuration)
{
    // 2297 frames of 1152 samples at 44100 Hz are 60 s.
    Bytes bytes = XingFrame(MPEG1_L3_128K, "Xing", true, 2297) + Frames(MPEG1_L3_64K, 30);
    EXPECT_EQ(Load(bytes).length, "01:00");
}

TEST(Mp3StreamTest, InfoHeaderIsConstantBitRate)
{
    Bytes bytes = XingFrame(MPEG1_L3_128K, "Info", true, 2297) + Frames(MPEG1_L3_128K, 30);
    CGeneralTagsInfo info = Load(bytes);
    EXPECT_EQ(info.bitrate, "128 kbps");
    EXPECT_EQ(info.length, "01:00");
}

TEST(Mp3StreamTest, XingFrameOfOtherBitRateAndModeGivesWayToTheAudioFrames)
{
    // Some encoders write the Xing/Info frame as plain stereo at whatever
    // bit rate fits it: the stream is what the frames after it say.
    constexpr uint32_t STEREO_64K = 0xFFFB5004;
    CGeneralTagsInfo info = Load(XingFrame(STEREO_64K, "Info", true, 2297) + Frames(MPEG1_L3_128K, 30));
    EXPECT_EQ(info.bitrate, "128 kbps");
    EXPECT_EQ(info.channels, "Joint Stereo");
    EXPECT_EQ(info.length, "01:00");

    CGeneralTagsInfo noCount = Load(XingFrame(STEREO_64K, "Xing", false, 0) + Frames(MPEG1_L3_128K, 40));
    EXPECT_EQ(noCount.bitrate, "128 kbps(VBR) -1 frames");
    EXPECT_EQ(noCount.channels, "Joint Stereo");

    // A Xing frame that nothing follows keeps its own values.
    CGeneralTagsInfo alone = Load(XingFrame(STEREO_64K, "Info", true, 1));
    EXPECT_EQ(alone.bitrate, "64 kbps");
    EXPECT_EQ(alone.channels, "Stereo");
}

TEST(Mp3StreamTest, XingWithoutUsableFrameCountKeepsTheConstantFormula)
{
    Bytes frames = Frames(MPEG1_L3_128K, 40);
    CGeneralTagsInfo noCount = Load(XingFrame(MPEG1_L3_128K, "Xing", false, 0) + frames);
    EXPECT_EQ(noCount.bitrate, "128 kbps(VBR) -1 frames");
    EXPECT_EQ(noCount.length, "00:01");

    // A frame count of 0 must not divide by zero.
    CGeneralTagsInfo zero = Load(XingFrame(MPEG1_L3_128K, "Xing", true, 0) + frames);
    EXPECT_EQ(zero.bitrate, "128 kbps(VBR) 0 frames");
    EXPECT_EQ(zero.length, "00:01");
}

TEST(Mp3StreamTest, HugeXingFrameCountDoesNotOverflow)
{
    Bytes bytes = XingFrame(MPEG1_L3_128K, "Xing", true, 0xFFFFFFFFu) + Frames(MPEG1_L3_128K, 5);
    CGeneralTagsInfo info = Load(bytes);
    // 4294967295 x 1152 / 44100 s, about 31 years.
    EXPECT_EQ(info.length, "31165:17:44");
    EXPECT_EQ(info.bitrate, "0 kbps(VBR) 4294967295 frames");
}

} // namespace
