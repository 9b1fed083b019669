// The ID3v1 tag at the end of an MP3 file, the genre list and the Lyrics3
// block in front of the tag.
#include "AudioFixtures.h"

#include "OrbicaMedia/MediaSettings.h"
#include "OrbicaMedia/audio/Id3GenreList.h"

#include <gtest/gtest.h>

using namespace audio_test;

namespace {

const Bytes AUDIO = Frames(MPEG1_L3_128K, 20);

CGeneralTagsInfo Load(const Bytes& bytes)
{
    CGeneralTagsInfo info;
    EXPECT_EQ(LoadBytes(bytes, CGeneralTagsInfo::TYPE_MP3, info), 1);
    return info;
}

TEST(Id3v1Test, Version11TakesTrackAnd28ByteComment)
{
    CGeneralTagsInfo info =
        Load(AUDIO + Id3v1Tag("Title", "Artist", "Album", "1999", Bytes(28, 'c') + "xx", 7, 17));
    EXPECT_EQ(info.title, "Title");
    EXPECT_EQ(info.artist, "Artist");
    EXPECT_EQ(info.album, "Album");
    EXPECT_EQ(info.year, 1999);
    EXPECT_EQ(info.track, 7);
    EXPECT_EQ(info.comment, Bytes(28, 'c'));
    EXPECT_EQ(info.genre, "Rock");
    EXPECT_EQ(info.audioSize, static_cast<int32_t>(AUDIO.size()));
}

TEST(Id3v1Test, Version10KeepsAll30CommentBytes)
{
    Bytes tag = Id3v1Tag("T", "", "", "", Bytes(29, 'c') + "d", 0, 0);
    CGeneralTagsInfo info = Load(AUDIO + tag);
    EXPECT_EQ(info.comment, Bytes(29, 'c') + "d");
    EXPECT_EQ(info.track, 0);
    EXPECT_EQ(info.year, 0);
    EXPECT_EQ(info.genre, "Blues");
}

TEST(Id3v1Test, FieldsLoseTrailingBlanksAndEndAtZero)
{
    Bytes title = Bytes("Name   ") + '\0' + "hidden";
    CGeneralTagsInfo info = Load(AUDIO + Id3v1Tag(title, "Trailing   ", "", "", "", 0, 255));
    EXPECT_EQ(info.title, "Name");
    EXPECT_EQ(info.artist, "Trailing");
    EXPECT_EQ(info.genre, ""); // 255: no genre
}

TEST(Id3v1Test, EightBitTextsGoThroughTheCodePage)
{
    // 0xE9 is "é" in windows-1252 and "й" in windows-1251; 0x81 is not
    // mapped by windows-1252; 0x01 is no character XML can hold.
    Bytes tag = Id3v1Tag("caf\xE9", "a\x81z", "x\x01y", "", "", 0, 0);
    CGeneralTagsInfo info = Load(AUDIO + tag);
    EXPECT_EQ(info.title, "caf\xC3\xA9");
    EXPECT_EQ(info.artist, "a\xEF\xBF\xBDz");
    EXPECT_EQ(info.album, "x\xEF\xBF\xBDy");

    orbica::media::SetAnsiCodePage("windows-1251");
    EXPECT_EQ(Load(AUDIO + tag).title, "caf\xD0\xB9");
    orbica::media::SetAnsiCodePage("");
    EXPECT_EQ(Load(AUDIO + tag).title, "caf\xC3\xA9");
}

TEST(Id3v1Test, GenreList)
{
    using orbica::media::GenreName;
    EXPECT_EQ(GenreName(0), "Blues");
    EXPECT_EQ(GenreName(17), "Rock");
    EXPECT_EQ(GenreName(67), "Psychadelic");
    EXPECT_EQ(GenreName(85), "Bebob");
    EXPECT_EQ(GenreName(123), "Acapella");
    EXPECT_EQ(GenreName(125), "Dance Hall");
    EXPECT_EQ(GenreName(126), "Goa");
    EXPECT_EQ(GenreName(191), "Psybient");
    EXPECT_EQ(GenreName(192), "not supported");
    EXPECT_EQ(orbica::media::Id3v1GenreName(255), ""); // no genre
    EXPECT_EQ(orbica::media::Id3v1GenreName(200), "not supported");
}

TEST(Id3v1Test, WinampGenresAgreeWithMutagen)
{
    // mutagen's list, from 126 (the first 126 keep this list's old spellings).
    FILE* pipe = popen("/usr/bin/python3 -c 'from mutagen._constants import GENRES\n"
                       "for g in GENRES[126:]: print(g)' 2>/dev/null",
                       "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, got);
    if (pclose(pipe) != 0 || text.empty())
        GTEST_SKIP() << "python3-mutagen is not installed";
    int index = 126;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++index)
        EXPECT_EQ(orbica::media::GenreName(index), text.substr(start, end - start)) << index;
    EXPECT_EQ(index, orbica::media::ID3_GENRE_COUNT);
}

Bytes Lyrics3v2(const Bytes& fields)
{
    Bytes block = "LYRICSBEGIN" + fields;
    char size[8];
    std::snprintf(size, sizeof size, "%06zu", block.size());
    return block + size + "LYRICS200";
}

Bytes Field(const char* id, const Bytes& data)
{
    char size[8];
    std::snprintf(size, sizeof size, "%05zu", data.size());
    return Bytes(id) + size + data;
}

const Bytes TAG = Id3v1Tag("t", "", "", "", "", 1, 0);

TEST(Lyrics3Test, Version2TakesTheLyricsField)
{
    Bytes block = Lyrics3v2(Field("IND", "11") + Field("LYR", "first line\r\nsecond line") + Field("INF", "info"));
    CGeneralTagsInfo info = Load(AUDIO + block + TAG);
    EXPECT_EQ(info.lyrics, "first line\r\nsecond line");
    EXPECT_EQ(info.audioSize, static_cast<int32_t>(AUDIO.size()));
}

TEST(Lyrics3Test, Version1BlockOfAnyLengthUpTo5100)
{
    const Bytes shortBlock = "LYRICSBEGINla la la\r\nLYRICSEND";
    CGeneralTagsInfo info = Load(AUDIO + shortBlock + TAG);
    EXPECT_EQ(info.lyrics, "la la la\r\n");
    EXPECT_EQ(info.audioSize, static_cast<int32_t>(AUDIO.size()));

    const Bytes fullBlock = "LYRICSBEGIN" + Bytes(5100, 'x') + "LYRICSEND";
    EXPECT_EQ(Load(AUDIO + fullBlock + TAG).lyrics, Bytes(5100, 'x'));
}

TEST(Lyrics3Test, DamagedBlocksAreIgnoredAndDoNotShrinkTheAudio)
{
    struct Case {
        const char* name;
        Bytes block;
    };
    const Case cases[] = {
        {"size beyond the file", "LYRICSBEGIN" + Field("LYR", "x") + "999999LYRICS200"},
        {"size not decimal", "LYRICSBEGIN" + Field("LYR", "x") + "00 0x1LYRICS200"},
        {"no begin marker", Bytes("LYRICSBEGAN") + Field("LYR", "x") + "000019LYRICS200"},
        {"version 1 without begin", Bytes(40, 'y') + "LYRICSEND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeneralTagsInfo info = Load(AUDIO + c.block + TAG);
        EXPECT_TRUE(info.lyrics.empty());
        EXPECT_EQ(info.audioSize, static_cast<int32_t>(AUDIO.size() + c.block.size()));
    }
}

TEST(Lyrics3Test, FieldsThatCannotBeSteppedOverEndTheWalk)
{
    // A LYR field announcing more than the block holds, and one whose size
    // is not a number: the walk stops without reading past the block.
    CGeneralTagsInfo tooLong = Load(AUDIO + Lyrics3v2(Field("IND", "1") + "LYR99999abc") + TAG);
    EXPECT_TRUE(tooLong.lyrics.empty());
    CGeneralTagsInfo notNumber = Load(AUDIO + Lyrics3v2("LYRxxxxxabc" + Field("LYR", "late")) + TAG);
    EXPECT_TRUE(notNumber.lyrics.empty());
}

TEST(Lyrics3Test, NoId3v1TagMeansNoLyrics3)
{
    Bytes block = Lyrics3v2(Field("LYR", "words"));
    CGeneralTagsInfo info = Load(AUDIO + block);
    EXPECT_TRUE(info.lyrics.empty());
    EXPECT_TRUE(info.title.empty());
}

TEST(Lyrics3Test, FileShorterThanTheEndBlock)
{
    // Tag and a Lyrics3 end marker but less than a whole block in front.
    Bytes bytes = BigEndian32(MPEG1_L3_128K) + "LYRICS200" + TAG;
    CGeneralTagsInfo info = Load(bytes);
    EXPECT_EQ(info.title, "t");
}

} // namespace
