// The ID3v2 tag at the start of an MP3 file: versions 2.2 to 2.4, text
// encodings, sizes, extended header, unsynchronisation and damaged tags.
#include "AudioFixtures.h"

#include "OrbicaMedia/audio/Id3GenreList.h"

#include <gtest/gtest.h>

using namespace audio_test;

namespace {

const Bytes AUDIO = Frames(MPEG1_L3_128K, 20);

CGeneralTagsInfo Load(const Bytes& bytes, int expected = 1)
{
    CGeneralTagsInfo info;
    EXPECT_EQ(LoadBytes(bytes, CGeneralTagsInfo::TYPE_MP3, info), expected);
    return info;
}

Bytes Latin(const Bytes& text) { return '\0' + text; }
Bytes Utf8(const Bytes& text) { return '\3' + text; }
Bytes Utf16(const std::u16string& text, bool bigEndian, bool bom = true)
{
    Bytes out(1, bom ? '\1' : '\2');
    if (bom)
        out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8);
        const char lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? Bytes{hi, lo} : Bytes{lo, hi};
    }
    return out;
}

TEST(Id3v2Test, Version23FramesOverrideId3v1)
{
    Bytes frames = Id3v2Frame(3, "TIT2", Latin("v2 title")) + Id3v2Frame(3, "TYER", Latin("2004")) +
                   Id3v2Frame(3, "TRCK", Latin("3/12")) + Id3v2Frame(3, "TLEN", Latin("245000"));
    Bytes tag = Id3v2Tag(3, frames + Bytes(100, '\0')); // with padding
    CGeneralTagsInfo info = Load(tag + AUDIO + Id3v1Tag("v1 title", "v1 artist", "", "1999", "", 9, 17));
    EXPECT_EQ(info.title, "v2 title");
    EXPECT_EQ(info.artist, "v1 artist");
    EXPECT_EQ(info.year, 2004);
    EXPECT_EQ(info.track, 3);
    EXPECT_EQ(info.length, "04:05");
    EXPECT_EQ(info.genre, "Rock");
    EXPECT_EQ(info.audioSize, static_cast<int32_t>(AUDIO.size()));
}

TEST(Id3v2Test, TextEncodings)
{
    struct Case {
        const char* name;
        Bytes data;
        const char* title;
    };
    const Case cases[] = {
        {"Latin-1 through the code page", Latin("caf\xE9"), "caf\xC3\xA9"},
        {"UTF-16 little-endian mark", Utf16(u"\u00e9t\u00e9 \u2713", false), "\xC3\xA9t\xC3\xA9 \xE2\x9C\x93"},
        {"UTF-16 big-endian mark", Utf16(u"\u00e9t\u00e9 \u2713", true), "\xC3\xA9t\xC3\xA9 \xE2\x9C\x93"},
        {"UTF-16BE without mark", Utf16(u"\u4e2d\u6587", true, false), "\xE4\xB8\xAD\xE6\x96\x87"},
        {"UTF-8", Utf8("\xE2\x9C\x93 ok"), "\xE2\x9C\x93 ok"},
        {"invalid UTF-8", Utf8("a\xFFz"), "a\xEF\xBF\xBDz"},
        {"control character", Latin("a\x07z"), "a\xEF\xBF\xBDz"},
        {"ends at the first zero", Latin(Bytes("one\0two", 7)), "one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(Id3v2Tag(3, Id3v2Frame(3, "TIT2", c.data)) + AUDIO).title, c.title);
    }
}

TEST(Id3v2Test, CommentAndLyricsSkipLanguageAndDescriptor)
{
    // The comment is the frame without a description, wherever it stands;
    // frames with one are other programs' data.
    Bytes described = Bytes("\0eng", 4) + "Songs-DB_Custom1" + '\0' + "not the comment";
    Bytes comment = Bytes("\0eng", 4) + '\0' + "the comment";
    Bytes itunes = Bytes("\0eng", 4) + "iTunNORM" + '\0' + " 0000029A";
    Bytes lyrics = Bytes("\1eng", 4) + "\xFF\xFE" + Bytes("d\0\0\0", 4) + Utf16(u"la la", false).substr(1);
    Bytes frames = Id3v2Frame(3, "COMM", described) + Id3v2Frame(3, "COMM", comment) +
                   Id3v2Frame(3, "COMM", itunes) + Id3v2Frame(3, "USLT", lyrics);
    CGeneralTagsInfo info = Load(Id3v2Tag(3, frames) + AUDIO);
    EXPECT_EQ(info.comment, "the comment");
    EXPECT_EQ(info.lyrics, "la la");
    // Only described comments: none.
    EXPECT_EQ(Load(Id3v2Tag(3, Id3v2Frame(3, "COMM", described)) + AUDIO).comment, "");
}

TEST(Id3v2Test, Version22Frames)
{
    Bytes frames = Id3v22Frame("TT2", Latin("old title")) + Id3v22Frame("TP1", Latin("old artist")) +
                   Id3v22Frame("TAL", Latin("old album")) + Id3v22Frame("TCO", Latin("(18)")) +
                   Id3v22Frame("COM", Bytes("\0eng\0comment", 12)) + Id3v22Frame("TYE", Latin("1997"));
    CGeneralTagsInfo info = Load(Id3v2Tag(2, frames) + AUDIO);
    EXPECT_EQ(info.title, "old title");
    EXPECT_EQ(info.artist, "old artist");
    EXPECT_EQ(info.album, "old album");
    EXPECT_EQ(info.genre, "Techno");
    EXPECT_EQ(info.comment, "comment");
    EXPECT_EQ(info.year, 1997);
}

TEST(Id3v2Test, Version24SyncSafeSizesAndYearFrame)
{
    const Bytes longTitle(299, 'x');
    Bytes frame = Id3v2Frame(4, "TIT2", Latin(longTitle));
    ASSERT_EQ(frame.substr(4, 4), Bytes("\x00\x00\x02\x2C", 4)); // 300 bytes
    CGeneralTagsInfo info = Load(Id3v2Tag(4, frame + Id3v2Frame(4, "TDRC", Utf8("2004-05-06"))) + AUDIO);
    EXPECT_EQ(info.title, longTitle);
    EXPECT_EQ(info.year, 2004);
}

TEST(Id3v2Test, FileTypeFrame)
{
    struct Case {
        const char* text;
        const char* format;
    };
    const Case cases[] = {
        {"/3", "MPEG 1 Layer III"}, {"/1", "MPEG 1 Layer I"}, {"MPG/3", "MPEG Audio"},
        {"/2.5", "MPEG 2.5"},       {"VQF", "Transform-domain Weighted Interleave Vector Quantization"},
        {"/aac", "MPEG Audio"},     {"PCM", "Pulse Code Modulated audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Load(Id3v2Tag(3, Id3v2Frame(3, "TFLT", Latin(c.text))) + AUDIO).format, c.format);
    }
}

TEST(Id3v2Test, GenreTexts)
{
    struct Case {
        const char* text;
        const char* genre;
    };
    const Case cases[] = {
        {"(17)", "Rock"},         {"(17)Rock", "Rock"},      {"(17)rock ", "Rock"},     {"(4)Eurodisco", "Disco Eurodisco"}, {"(RX)", "Remix"},  {"(CR)", "Cover"},
        {"(17)(18)", "Techno"},   {"Rock", "Rock"},          {"(0)", "Blues"},   {"(200)", "not supported"},
        {"(17", "(17"},           {"", ""},                  {"  Jazz  ", "Jazz"},
        {"52", "Electronic"},     {"(189)", "Dubstep"},      {"191", "Psybient"}, {"1999", "1999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(orbica::media::DecodeGenreText(c.text), c.genre);
    }
    // Several 2.4 values separated by zeros, numbers among them.
    Bytes frame = Id3v2Frame(4, "TCON", Latin(Bytes("Rock\0Pop\0", 9)));
    EXPECT_EQ(Load(Id3v2Tag(4, frame) + AUDIO).genre, "Rock, Pop");
    frame = Id3v2Frame(4, "TCON", Latin(Bytes("52\0\0RX", 6)));
    EXPECT_EQ(Load(Id3v2Tag(4, frame) + AUDIO).genre, "Electronic, RX");
}

TEST(Id3v2Test, ExtendedHeaderIsSkipped)
{
    Bytes title = Id3v2Frame(3, "TIT2", Latin("after extended"));
    // 2.3: size 6 excluding itself, flags, padding size.
    Bytes extended23 = BigEndian32(6) + Bytes(6, '\0');
    EXPECT_EQ(Load(Id3v2Tag(3, extended23 + title, 0x40) + AUDIO).title, "after extended");
    // 2.4: sync-safe size including itself.
    Bytes extended24 = SyncSafe32(6) + Bytes("\x01\x00", 2);
    EXPECT_EQ(Load(Id3v2Tag(4, extended24 + Id3v2Frame(4, "TIT2", Latin("v4"))) .replace(5, 1, "\x40") + AUDIO).title,
              "v4");
}

TEST(Id3v2Test, UnsynchronisationIsUndone)
{
    // Title bytes FF 00 E9 stored unsynchronised as FF 00 00 E9; 2.3 applies
    // it to the whole tag.
    Bytes frame = Id3v2Frame(3, "TIT2", Latin(Bytes("\xFF\x00\xE9x", 4)));
    Bytes stored = frame.substr(0, 10) + Bytes("\0\xFF\x00\x00\xE9x", 6);
    CGeneralTagsInfo info = Load(Id3v2Tag(3, stored, 0x80) + AUDIO);
    EXPECT_EQ(info.title, "\xC3\xBF");

    // 2.4: per frame, with the frame's flag.
    Bytes frame24 = Id3v2Frame(4, "TIT2", Utf8(Bytes("a\xFF\x00\xC3\xA9", 5)), 0x02);
    EXPECT_EQ(Load(Id3v2Tag(4, frame24) + AUDIO).title, "a\xEF\xBF\xBD\xC3\xA9");
}

TEST(Id3v2Test, LargeTagDoesNotHideTheAudio)
{
    // A 300 KB picture frame, larger than the frame search window.
    Bytes picture = Id3v2Frame(3, "APIC", Bytes(300'000, '\xFF'));
    Bytes frames = Id3v2Frame(3, "TIT2", Latin("with picture")) + picture;
    CGeneralTagsInfo info = Load(Id3v2Tag(3, frames) + AUDIO + Id3v1Tag("v1", "", "", "", "", 0, 1));
    EXPECT_EQ(info.title, "with picture");
    EXPECT_EQ(info.bitrate, "128 kbps");
    EXPECT_EQ(info.audioSize, static_cast<int32_t>(AUDIO.size()));
}

TEST(Id3v2Test, DamagedTags)
{
    const Bytes title = Id3v2Frame(3, "TIT2", Latin("kept"));
    {
        SCOPED_TRACE("frame size past the tag ends the walk, earlier frames stay");
        Bytes bad = Bytes("TALB", 4) + BigEndian32(0x7FFFFFF0) + Bytes(2, '\0') + "xxxx";
        CGeneralTagsInfo info = Load(Id3v2Tag(3, title + bad) + AUDIO);
        EXPECT_EQ(info.title, "kept");
        EXPECT_TRUE(info.album.empty());
    }
    {
        SCOPED_TRACE("tag size past the file: the audio is looked for inside it");
        Bytes tag = Id3v2Tag(3, title);
        tag.replace(6, 4, SyncSafe32(0x0FFFFFFF));
        CGeneralTagsInfo info = Load(tag + AUDIO);
        EXPECT_EQ(info.title, "kept");
        EXPECT_EQ(info.audioSize, static_cast<int32_t>(AUDIO.size()));
    }
    {
        SCOPED_TRACE("major version 5 is refused, but its length still counts");
        CGeneralTagsInfo info = Load(Id3v2Tag(5, title) + AUDIO);
        EXPECT_TRUE(info.title.empty());
        EXPECT_EQ(info.audioSize, static_cast<int32_t>(AUDIO.size()));
    }
    {
        SCOPED_TRACE("compressed and encrypted frames are not taken as text");
        Bytes frames = Id3v2Frame(3, "TIT2", Bytes("\0\0\0\x10xyz", 7), 0x80) + Id3v2Frame(3, "TPE1", Latin("e"), 0x40);
        CGeneralTagsInfo info = Load(Id3v2Tag(3, frames) + AUDIO);
        EXPECT_TRUE(info.title.empty());
        EXPECT_TRUE(info.artist.empty());
    }
    {
        SCOPED_TRACE("empty frames and a frame without data");
        Bytes frames = Id3v2Frame(3, "TIT2", "") + Id3v2Frame(3, "COMM", Latin("en")) + title;
        EXPECT_EQ(Load(Id3v2Tag(3, frames) + AUDIO).title, "kept");
    }
}

} // namespace
