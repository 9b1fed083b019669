// MP3 files made by lame and tagged by id3v2, eyeD3 and mutagen: our stream
// values against mediainfo's, our texts against what the tag tools wrote.
#include "AudioFixtures.h"

#include <gtest/gtest.h>

using namespace audio_test;

namespace {

constexpr const char* PYTHON = "/usr/bin/python3";

class Mp3PeerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_ready = HaveTool("ffmpeg") && HaveTool("lame") && HaveTool("mediainfo");
        if (!s_ready)
            return;
        s_dir = new TempDir;
        const std::string wav = s_dir->file("in.wav");
        RunQuiet("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=8' -f lavfi -i "
            "'anoisesrc=duration=8:amplitude=0.2' -filter_complex amix=inputs=2 -ac 2 -ar 44100 " + wav);
        RunQuiet("lame --quiet -b 128 " + wav + " " + s_dir->file("cbr.mp3"));
        RunQuiet("lame --quiet -V 2 " + wav + " " + s_dir->file("vbr.mp3"));
        RunQuiet("lame --quiet -m m -b 64 --resample 22.05 " + wav + " " + s_dir->file("mpeg2.mp3"));
        RunQuiet("lame --quiet -b 16 --resample 8 " + wav + " " + s_dir->file("mpeg25.mp3"));
        RunQuiet("lame --quiet -b 128 -t " + wav + " " + s_dir->file("noinfo.mp3")); // no Info frame
        // ffmpeg writes its own Info frame: plain stereo, at a bit rate that fits it.
        RunQuiet("ffmpeg -loglevel error -y -i " + wav + " -c:a libmp3lame -b:a 128k -id3v2_version 0 " + s_dir->file("ffjoint.mp3"));
        RunQuiet("ffmpeg -loglevel error -y -i " + wav + " -ac 1 -ar 22050 -c:a libmp3lame -b:a 32k -id3v2_version 0 " +
                 s_dir->file("ffmono.mp3"));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (!s_ready)
            GTEST_SKIP() << "ffmpeg, lame or mediainfo missing";
    }

    static CGeneralTagsInfo Load(const std::string& path)
    {
        CGeneralTagsInfo info;
        EXPECT_EQ(info.loadInfo(path.c_str(), CGeneralTagsInfo::TYPE_MP3), 1) << path;
        return info;
    }
    static std::string Copy(const std::string& from, const std::string& to)
    {
        RunQuiet("cp " + s_dir->file(from) + " " + s_dir->file(to));
        return s_dir->file(to);
    }

    static inline bool s_ready = false;
    static inline TempDir* s_dir = nullptr;
};

struct StreamCase {
    const char* file;
    const char* format;
    bool variable;
};

class Mp3StreamPeerTest : public Mp3PeerTest, public testing::WithParamInterface<StreamCase> {};

TEST_P(Mp3StreamPeerTest, AgreesWithMediainfo)
{
    const StreamCase& c = GetParam();
    const std::string path = s_dir->file(c.file);
    CGeneralTagsInfo info = Load(path);
    const std::string peer =
        Capture("mediainfo --Inform='Audio;%SamplingRate% %Channel(s)% %BitRate% %Duration% %BitRate_Mode%' " + path);
    const std::string peerMode = Capture("mediainfo --Inform='Audio;%Format_Settings_Mode%' " + path);
    int rate = 0, channels = 0, bitrate = 0;
    double durationMs = 0;
    char mode[16] = {};
    ASSERT_EQ(std::sscanf(peer.c_str(), "%d %d %d %lf %15s", &rate, &channels, &bitrate, &durationMs, mode), 5) << peer;
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.sampleRate, rate);
    EXPECT_EQ(info.channels == "Single Channel" ? 1 : 2, channels);
    if (peerMode.rfind("Joint", 0) == 0) {
        EXPECT_EQ(info.channels, "Joint Stereo");
    }
    int ourKbps = 0;
    ASSERT_EQ(std::sscanf(info.bitrate.c_str(), "%d kbps", &ourKbps), 1);
    EXPECT_NEAR(ourKbps, bitrate / 1000.0, c.variable ? 3.0 : 0.5) << info.bitrate.str();
    EXPECT_EQ(info.bitrate.str().find("(VBR)") != std::string::npos, c.variable) << info.bitrate.str();
    EXPECT_EQ(std::string(mode) == "VBR", c.variable);
    const int seconds = static_cast<int>(durationMs / 1000);
    EXPECT_TRUE(info.length == "00:0" + std::to_string(seconds) || info.length == "00:0" + std::to_string(seconds - 1))
        << info.length.str() << " vs " << durationMs << " ms";
    EXPECT_EQ(info.audioSize, static_cast<int32_t>(std::filesystem::file_size(path)));
}

INSTANTIATE_TEST_SUITE_P(Lame, Mp3StreamPeerTest,
                         testing::Values(StreamCase{"cbr.mp3", "MPEG 1 Layer III", false},
                                         StreamCase{"vbr.mp3", "MPEG 1 Layer III", true},
                                         StreamCase{"mpeg2.mp3", "MPEG 2 Layer III", false},
                                         StreamCase{"mpeg25.mp3", "MPEG 2.5 Layer III", false},
                                         StreamCase{"noinfo.mp3", "MPEG 1 Layer III", false},
                                         StreamCase{"ffjoint.mp3", "MPEG 1 Layer III", false},
                                         StreamCase{"ffmono.mp3", "MPEG 2 Layer III", false}),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(Mp3PeerTest, Id3v2ToolWritesId3v1AndId3v23)
{
    if (!HaveTool("id3v2"))
        GTEST_SKIP() << "id3v2 missing";
    const std::string path = Copy("cbr.mp3", "id3v2.mp3");
    ASSERT_EQ(RunQuiet("id3v2 -t 'Song' -a 'Singer' -A 'Disc' -c 'nice' -g 17 -y 1998 -T 4/9 " + path), 0);
    CGeneralTagsInfo info = Load(path);
    EXPECT_EQ(info.title, "Song");
    EXPECT_EQ(info.artist, "Singer");
    EXPECT_EQ(info.album, "Disc");
    EXPECT_EQ(info.comment, "nice");
    EXPECT_EQ(info.genre, "Rock");
    EXPECT_EQ(info.year, 1998);
    EXPECT_EQ(info.track, 4);
    EXPECT_EQ(info.audioSize, static_cast<int32_t>(std::filesystem::file_size(s_dir->file("cbr.mp3"))));

    // Only the ID3v1 tag: the ID3v2 tag removed.
    ASSERT_EQ(RunQuiet("id3v2 -d " + path), 0);
    CGeneralTagsInfo v1 = Load(path);
    EXPECT_EQ(v1.title, "Song");
    EXPECT_EQ(v1.genre, "Rock");
}

TEST_F(Mp3PeerTest, EyeD3WritesUtf8Version24)
{
    if (!HaveTool("eyeD3"))
        GTEST_SKIP() << "eyeD3 missing";
    const std::string path = Copy("vbr.mp3", "eyed3.mp3");
    ASSERT_EQ(RunQuiet("eyeD3 --to-v2.4 --encoding utf8 -t 'T\xC3\xADtulo \xE2\x9C\x93' -a '\xC3\x81rtist' -A 'Alb\xC3\xBCm' "
                  "-c 'comm \xE2\x9C\x93' -G Jazz -n 5 " + path),
              0);
    CGeneralTagsInfo info = Load(path);
    EXPECT_EQ(info.title, "T\xC3\xADtulo \xE2\x9C\x93");
    EXPECT_EQ(info.artist, "\xC3\x81rtist");
    EXPECT_EQ(info.album, "Alb\xC3\xBCm");
    EXPECT_EQ(info.comment, "comm \xE2\x9C\x93");
    EXPECT_EQ(info.genre, "Jazz");
    EXPECT_EQ(info.track, 5);
    EXPECT_NE(info.bitrate.str().find("(VBR)"), std::string::npos);
}

TEST_F(Mp3PeerTest, MutagenFramesAsTheToolReadsThem)
{
    if (RunQuiet(std::string(PYTHON) + " -c 'import mutagen'") != 0)
        GTEST_SKIP() << "python3-mutagen missing";
    const std::string path = Copy("cbr.mp3", "mutagen.mp3");
    // UTF-16 and UTF-16BE texts, a comment with a descriptor (another
    // program's data) beside the one without, lyrics, a big picture, the
    // length frame; then read back by mutagen for comparison.
    const std::string script =
        "import sys\n"
        "from mutagen.id3 import ID3,TIT2,TPE1,TALB,COMM,USLT,TCON,TLEN,TRCK,TYER,APIC\n"
        "t=ID3()\n"
        "t.add(TIT2(encoding=1,text='UTF-16 \\u00e9t\\u00e9 \\u2713'))\n"
        "t.add(TPE1(encoding=2,text='Big \\u4e2d'))\n"
        "t.add(TALB(encoding=0,text='caf\\u00e9'))\n"
        "t.add(COMM(encoding=1,lang='eng',desc='Songs-DB_Custom1',text='not the comment'))\n"
        "t.add(COMM(encoding=1,lang='eng',desc='',text='the comment'))\n"
        "t.add(USLT(encoding=3,lang='eng',desc='',text='line one\\nline two'))\n"
        "t.add(TCON(encoding=0,text='(13)'))\n"
        "t.add(TLEN(encoding=0,text='90000'))\n"
        "t.add(TRCK(encoding=0,text='11/12'))\n"
        "t.add(TYER(encoding=0,text='2002'))\n"
        "t.add(APIC(encoding=0,mime='image/png',type=3,desc='',data=b'\\xff\\xfb\\x90\\x44'*80000))\n"
        "t.save(sys.argv[1],v2_version=3)\n"
        "r=ID3(sys.argv[1])\n"
        "print(r['TIT2'].text[0]); print(r['TPE1'].text[0]); print(r['TALB'].text[0])\n"
        "print(r['COMM::eng'].text[0]); print(r.getall('USLT')[0].text.replace('\\n','|'))\n";
    TempDir scripts;
    scripts.write("tag.py", script);
    const std::string expected = Capture(std::string(PYTHON) + " " + scripts.file("tag.py") + " " + path);
    CGeneralTagsInfo info = Load(path);
    std::string lyrics = info.lyrics;
    std::replace(lyrics.begin(), lyrics.end(), '\n', '|');
    EXPECT_EQ(info.title.str() + "\n" + info.artist.str() + "\n" + info.album.str() + "\n" + info.comment.str() +
                  "\n" + lyrics,
              expected);
    EXPECT_EQ(info.genre, "Pop");
    EXPECT_EQ(info.length, "01:30");
    EXPECT_EQ(info.track, 11);
    EXPECT_EQ(info.year, 2002);
    EXPECT_EQ(info.bitrate, "128 kbps");
    EXPECT_EQ(info.audioSize, static_cast<int32_t>(std::filesystem::file_size(s_dir->file("cbr.mp3"))));
}

} // namespace
