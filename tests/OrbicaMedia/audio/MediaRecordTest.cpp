// The audio record: its reset state, the dispatch by type, and what a failed
// load leaves behind; the library's settings.
#include "AudioFixtures.h"

#include "OrbicaMedia/MediaSettings.h"
#include "OrbicaMedia/MediaText.h"
#include "OrbicaMedia/MediaTextConversion.h"

#include <gtest/gtest.h>

using namespace audio_test;

namespace {

void ExpectReset(const CGeneralTagsInfo& info)
{
    for (const MediaText* text : {&info.format, &info.channels, &info.length, &info.title, &info.artist, &info.album,
                                  &info.genre, &info.comment, &info.lyrics, &info.vendor}) {
        EXPECT_FALSE(text->isNull());
        EXPECT_TRUE(text->empty());
    }
    EXPECT_EQ(info.sampleRate, 0);
    EXPECT_EQ(info.audioSize, 0);
    EXPECT_EQ(info.year, 0);
    EXPECT_EQ(info.track, -1);
}

TEST(MediaRecordTest, FreshRecordHasTwoNullTexts)
{
    CGeneralTagsInfo info;
    EXPECT_TRUE(info.reserved.isNull());
    EXPECT_TRUE(info.bitrate.isNull());
    ExpectReset(info);
}

TEST(MediaRecordTest, UnknownTypeAndMissingFileLeaveTheRecordReset)
{
    CGeneralTagsInfo info;
    const Bytes mp3 = Frames(MPEG1_L3_128K, 10);
    ASSERT_EQ(LoadBytes(mp3, 0, info), 1);
    EXPECT_EQ(info.loadInfo("/nonexistent/file.mp3", 0), 0);
    ExpectReset(info);

    ASSERT_EQ(LoadBytes(mp3, 0, info), 1);
    EXPECT_EQ(LoadBytes(mp3, 3, info), 0);
    ExpectReset(info);
    EXPECT_EQ(LoadBytes(mp3, -1, info), 0);
    EXPECT_EQ(info.loadInfo(nullptr, 0), 0);
    EXPECT_EQ(info.loadInfo("/", 0), 0); // not a regular file
}

TEST(MediaRecordTest, FailedLoadKeepsTheEarlierBitRate)
{
    CGeneralTagsInfo info;
    ASSERT_EQ(LoadBytes(Frames(MPEG1_L3_128K, 10) + Id3v1Tag("t", "", "", "", "", 0, 0), 0, info), 1);
    EXPECT_EQ(info.title, "t");
    EXPECT_EQ(LoadBytes("not audio", 0, info), 0);
    ExpectReset(info);
    EXPECT_EQ(info.bitrate, "128 kbps");
}

TEST(MediaRecordTest, LoadsAFileByPath)
{
    TempDir dir;
    dir.write("a.mp3", Frames(MPEG1_L3_128K, 100));
    CGeneralTagsInfo info;
    ASSERT_EQ(info.loadInfo(dir.file("a.mp3").c_str(), CGeneralTagsInfo::TYPE_MP3), 1);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.audioSize, 41700);
    // The same bytes are no Ogg or ASF file.
    EXPECT_EQ(info.loadInfo(dir.file("a.mp3").c_str(), CGeneralTagsInfo::TYPE_OGG), 0);
    EXPECT_EQ(info.loadInfo(dir.file("a.mp3").c_str(), CGeneralTagsInfo::TYPE_WMA), 0);
}

int g_hookCalls = 0;
std::string g_hookCaption;

TEST(MediaSettingsTest, CodePageSettingAndErrorHook)
{
    EXPECT_EQ(orbica::media::AnsiCodePage(), "windows-1252");
    orbica::media::SetAnsiCodePage("ISO-8859-2");
    EXPECT_EQ(orbica::media::AnsiCodePage(), "ISO-8859-2");
    orbica::media::SetAnsiCodePage("no-such-code-page");
    CGeneralTagsInfo info;
    // An unknown code page falls back to windows-1252.
    ASSERT_EQ(LoadBytes(Frames(MPEG1_L3_128K, 5) + Id3v1Tag("\xE9", "", "", "", "", 0, 0), 0, info), 1);
    EXPECT_EQ(info.title, "\xC3\xA9");
    orbica::media::SetAnsiCodePage("");
    EXPECT_EQ(orbica::media::AnsiCodePage(), "windows-1252");

    orbica::media::SetErrorHook([](const char* caption, const char*) {
        ++g_hookCalls;
        g_hookCaption = caption;
    });
    orbica::media::ShowOutOfMemoryMessage();
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_EQ(g_hookCaption, "Error");
    orbica::media::SetErrorHook(nullptr);
    orbica::media::ShowOutOfMemoryMessage();
    EXPECT_EQ(g_hookCalls, 1);
}

} // namespace
