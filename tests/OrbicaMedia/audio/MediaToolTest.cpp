// "orbica-tool media": the printed record and the exit status.
#include "AudioFixtures.h"

#include <gtest/gtest.h>

using namespace audio_test;

namespace {

std::string Tool()
{
    const char* bin = std::getenv("ORBICA_BIN_DIR");
    return std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool";
}

TEST(MediaToolTest, PrintsTheRecordByExtensionOrType)
{
    if (!std::filesystem::exists(Tool()))
        GTEST_SKIP() << "orbica-tool not built";
    TempDir dir;
    const Bytes tag = Id3v1Tag("Line\nbreak", "Artist", "", "2001", "", 2, 17);
    dir.write("a.MP3", Frames(MPEG1_L3_128K, 50) + tag);
    dir.write("b.bin", Frames(MPEG1_L3_128K, 50) + tag);
    const std::string expected = "format: MPEG 1 Layer III\n"
                                 "channels: Joint Stereo\n"
                                 "bitrate: 128 kbps\n"
                                 "length: 00:01\n"
                                 "title: Line\\nbreak\n"
                                 "artist: Artist\n"
                                 "album: \n"
                                 "genre: Rock\n"
                                 "comment: \n"
                                 "lyrics: \n"
                                 "vendor: \n"
                                 "samplerate: 44100\n"
                                 "audiosize: 20850\n"
                                 "year: 2001\n"
                                 "track: 2";
    EXPECT_EQ(Capture(Tool() + " media " + dir.file("a.MP3")), expected);
    EXPECT_EQ(Capture(Tool() + " media " + dir.file("b.bin") + " --type 0"), expected);

    dir.write("c.ogg", "not an ogg file");
    EXPECT_NE(RunQuiet(Tool() + " media " + dir.file("c.ogg")), 0);
    EXPECT_EQ(WEXITSTATUS(std::system((Tool() + " media " + dir.file("c.ogg") + " 2>/dev/null").c_str())), 1);
    EXPECT_EQ(WEXITSTATUS(std::system((Tool() + " media " + dir.file("a.MP3") + " --type 7 2>/dev/null").c_str())), 2);
}

} // namespace
