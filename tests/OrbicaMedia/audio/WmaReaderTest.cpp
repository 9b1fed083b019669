// The ASF/WMA reader: header objects built here byte by byte, and a file
// made by ffmpeg checked against mediainfo.
#include "AudioFixtures.h"

#include <gtest/gtest.h>

using namespace audio_test;

namespace {

// A GUID in its text form to the bytes of the file.
Bytes Guid(const char* text)
{
    // The first three fields are stored little-endian, the last eight bytes in the order they are
    // written: 75B22630-668E-11CF-A6D9-... becomes 30 26 B2 75 8E 66 CF 11 A6 D9 and so on.
    unsigned a, b, c, d0, d1, e[6];
    // The widths split the digit runs into single bytes. The text must be a complete GUID, as
    // every variable is used afterwards.
    std::sscanf(text, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &a, &b, &c, &d0, &d1, &e[0], &e[1], &e[2], &e[3],
                &e[4], &e[5]);
    Bytes out = LittleEndian(a, 4) + LittleEndian(b, 2) + LittleEndian(c, 2);
    out += static_cast<char>(d0);
    out += static_cast<char>(d1);
    for (unsigned byte : e)
        out += static_cast<char>(byte);
    return out;
}

const char* HEADER = "75B22630-668E-11CF-A6D9-00AA0062CE6C";
const char* FILE_PROPERTIES = "8CABDCA1-A947-11CF-8EE4-00C00C205365";
const char* STREAM_PROPERTIES = "B7DC0791-A9B7-11CF-8EE6-00C00C205365";
const char* CONTENT_DESCRIPTION = "75B22633-668E-11CF-A6D9-00AA0062CE6C";
const char* EXTENDED_CONTENT = "D2D0A440-E307-11D2-97F0-00A0C95EA850";
const char* CODEC_LIST = "86D15240-311D-11D0-A3A4-00A0C90348F6";
const char* AUDIO_MEDIA = "F8699E40-5B4D-11CF-A8FD-00805F5C442B";
const char* VIDEO_MEDIA = "BC19EFC0-5B4D-11CF-A8FD-00805F5C442B";

// The size field counts the whole object: 16 bytes of GUID, 8 of the size itself, then the
// payload. An empty payload therefore gives 24, the smallest size an object can have.
Bytes Object(const char* guid, const Bytes& payload) { return Guid(guid) + LittleEndian(24 + payload.size(), 8) + payload; }

// Widens by adding a zero byte, which is right for ASCII only. With the terminator "ab" takes 6
// bytes, and an empty string still takes 2.
Bytes Utf16(const std::string& ascii, bool terminated = true)
{
    Bytes out;
    for (char c : ascii)
        out += Bytes{c, '\0'};
    return terminated ? out + Bytes(2, '\0') : out;
}

// The fields have fixed places in the payload: play duration at byte 40, preroll at 56 and maximum
// bit rate at 76, 80 bytes in total. Play duration counts 100 ns units, preroll milliseconds and
// the bit rate bits per second.
Bytes FileProperties(uint32_t maxBitrate, uint64_t playDuration = 0, uint64_t preroll = 0)
{
    return Object(FILE_PROPERTIES, Bytes(16, '\0') + LittleEndian(0, 8 * 3) + LittleEndian(playDuration, 8) +
                                       LittleEndian(0, 8) + LittleEndian(preroll, 8) + LittleEndian(0, 12) +
                                       LittleEndian(maxBitrate, 4));
}

Bytes StreamProperties(const char* type, uint16_t channels, uint32_t rate, uint32_t avgBytes)
{
    // The 18-byte wave format, which follows 54 bytes of stream fields. avgBytes is bytes per
    // second, so 16000 stands for 128000 bit/s.
    Bytes format = LittleEndian(0x161, 2) + LittleEndian(channels, 2) + LittleEndian(rate, 4) +
                   LittleEndian(avgBytes, 4) + LittleEndian(0, 6);
    return Object(STREAM_PROPERTIES, Guid(type) + Bytes(16, '\0') + LittleEndian(0, 8) +
                                         LittleEndian(format.size(), 4) + LittleEndian(0, 4 + 2 + 4) + format);
}

Bytes ContentDescription(const std::string& title, const std::string& author, const std::string& description)
{
    // The order is fixed by the format, and the five lengths come before the five strings. Lengths
    // are in bytes with the terminator: "Title" gives 12. An empty argument still gives length 2,
    // while the last string has length 0 and no bytes at all.
    const Bytes strings[5] = {Utf16(title), Utf16(author), Utf16("(c)"), Utf16(description), Bytes()};
    Bytes payload;
    for (const Bytes& s : strings)
        payload += LittleEndian(s.size(), 2);
    for (const Bytes& s : strings)
        payload += s;
    return Object(CONTENT_DESCRIPTION, payload);
}

// The value holds the bytes as stored, so the caller must encode it to suit type: the tests use 0
// for UTF-16 text, 1 for raw bytes, 3 for a 32-bit and 4 for a 64-bit number.
struct Descriptor {
    std::string name;
    uint16_t type;
    Bytes value;
};

Bytes ExtendedContent(const std::vector<Descriptor>& descriptors)
{
    Bytes payload = LittleEndian(descriptors.size(), 2);
    for (const Descriptor& d : descriptors) {
        const Bytes name = Utf16(d.name);
        // Both lengths are in bytes and 16 bits wide, so a value may have at most 65535 bytes. The
        // reader needs them to find the next descriptor.
        payload += LittleEndian(name.size(), 2) + name + LittleEndian(d.type, 2) + LittleEndian(d.value.size(), 2) +
                   d.value;
    }
    return Object(EXTENDED_CONTENT, payload);
}

// Unlike the description objects, this one counts name lengths in characters: size() + 1 includes
// the terminator, while Utf16 writes twice as many bytes. Type 1 is a video codec, type 2 an audio
// codec.
Bytes CodecList(const std::vector<std::pair<uint16_t, std::string>>& entries)
{
    Bytes payload = Bytes(16, '\0') + LittleEndian(entries.size(), 4);
    for (const auto& [type, name] : entries)
        payload += LittleEndian(type, 2) + LittleEndian(name.size() + 1, 2) + Utf16(name) + LittleEndian(2, 2) +
                   Utf16("d") + LittleEndian(2, 2) + "\x61\x01";
    return Object(CODEC_LIST, payload);
}

// The header size is 30 (16 + 8 + 4 + 2) plus the objects within it. The data after it are plain
// zeros without an object of their own; their number matters for the length computed when no play
// duration is given.
Bytes Asf(const std::vector<Bytes>& objects, size_t dataBytes = 16000)
{
    Bytes inner;
    for (const Bytes& o : objects)
        inner += o;
    return Guid(HEADER) + LittleEndian(30 + inner.size(), 8) + LittleEndian(objects.size(), 4) + "\x01\x02" + inner +
           Bytes(dataBytes, '\0');
}

// 16000 bytes per second agrees with the 128000 bit/s of PROPERTIES, so tests that use both have
// consistent values.
const Bytes STEREO = StreamProperties(AUDIO_MEDIA, 2, 44100, 16000);
const Bytes PROPERTIES = FileProperties(128000);

// Pass 0 as expected for a file that must be refused. The filled info is returned in either case.
CGeneralTagsInfo Load(const Bytes& bytes, int expected = 1)
{
    CGeneralTagsInfo info;
    EXPECT_EQ(LoadBytes(bytes, CGeneralTagsInfo::TYPE_WMA, info), expected);
    return info;
}

TEST(WmaReaderTest, StreamPropertiesAndCodec)
{
    CGeneralTagsInfo info = Load(Asf({PROPERTIES, STEREO, CodecList({{2, "Windows Media Audio 9.2"}})}));
    EXPECT_EQ(info.channels, "2 Stereo");
    EXPECT_EQ(info.bitrate, "128 kbps");
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.format, "Windows Media Audio 9.2");
    EXPECT_EQ(info.length, "00:01"); // 16000 data bytes at 128000 bit/s
    EXPECT_EQ(info.track, 0);
}

TEST(WmaReaderTest, PlayDurationLessPrerollWhenGiven)
{
    // 200 s plus 3 s preroll, in 100 ns units.
    CGeneralTagsInfo info = Load(Asf({FileProperties(128000, 2'030'000'000, 3000), STEREO}));
    // 203 s less 3000 ms is 200 s, or 03:20. The data bytes alone would give 00:01, so this also
    // shows that a given play duration goes first.
    EXPECT_EQ(info.length, "03:20");
}

TEST(WmaReaderTest, ContentDescriptions)
{
    // A 64-bit value under a name that no expectation uses, placed first: the descriptors after it
    // are found only if it is passed over by its full length.
    const Bytes qword = LittleEndian(0x1122334455667788ull, 8);
    CGeneralTagsInfo info = Load(Asf({
        PROPERTIES, STEREO, ContentDescription("Title", "Author", "Description"),
        ExtendedContent({{"WM/Duration", 4, qword},
                         {"WM/AlbumTitle", 0, Utf16("Album")},
                         {"  wm/tracknumber ", 3, LittleEndian(5, 4)},
                         {"WM/Year", 0, Utf16("2001")},
                         {"WM/Genre", 0, Utf16("Pop")},
                         {"WM/Lyrics", 0, Utf16("Words")},
                         {"WM/Picture", 1, Bytes(1000, '\x7F')},
                         {"WM/Title", 0, Utf16(std::string(300, 't'))}}),
    }));
    // WM/Title replaces the title of the content description, and its 300 characters are cut to
    // 250.
    EXPECT_EQ(info.title, std::string(250, 't'));
    EXPECT_EQ(info.artist, "Author");
    EXPECT_EQ(info.comment, "Description");
    EXPECT_EQ(info.album, "Album");
    // The name is matched without regard to case or the blanks around it, and the value here is a
    // 32-bit number.
    EXPECT_EQ(info.track, 5);
    EXPECT_EQ(info.year, 2001);
    EXPECT_EQ(info.genre, "Pop");
    EXPECT_EQ(info.lyrics, "Words");
}

TEST(WmaReaderTest, PlainDescriptionDescriptorIsTheCommentWhenNoOtherIs)
{
    // Builds a file with a content description and one extended descriptor of the given name, and
    // returns the resulting comment.
    const auto comment = [](const std::string& description, const char* name) {
        return Load(Asf({PROPERTIES, STEREO, ContentDescription("T", "A", description),
                         ExtendedContent({{name, 0, Utf16("plain")}})}))
            .comment.str();
    };
    // An empty content description, stored as a lone terminator, does not count as a comment and
    // leaves room for the descriptor.
    EXPECT_EQ(comment("", "Description"), "plain");
    EXPECT_EQ(comment("Given", "Description"), "Given");
    EXPECT_EQ(comment("", "WM/Description"), "plain");
    // The whole name has to match; a longer one that begins the same is ignored.
    EXPECT_EQ(comment("", "Descriptions"), "");
}

TEST(WmaReaderTest, TrackNumberAsText)
{
    CGeneralTagsInfo info = Load(Asf({PROPERTIES, STEREO, ExtendedContent({{"WM/TrackNumber", 0, Utf16("7/12")}})}));
    // As text the track number is read up to the slash.
    EXPECT_EQ(info.track, 7);
}

TEST(WmaReaderTest, OnlyAnAudioStreamIsTaken)
{
    // Its 9 channels, rate of 1 and 900000 bytes per second are implausible for audio, so the load
    // would fail or show wrong values if this stream were taken. It comes after STEREO to show
    // that it does not replace it.
    const Bytes video = StreamProperties(VIDEO_MEDIA, 9, 1, 900000);
    CGeneralTagsInfo info = Load(Asf({PROPERTIES, STEREO, video, CodecList({{1, "Video codec"}, {2, "Audio codec"}})}));
    EXPECT_EQ(info.channels, "2 Stereo");
    EXPECT_EQ(info.format, "Audio codec");
    // Without an audio stream the file is refused.
    Load(Asf({PROPERTIES, video}), 0);
}

TEST(WmaReaderTest, ImplausibleValuesFail)
{
    // One above 1536000, which is 192000 bytes times 8.
    Load(Asf({FileProperties(1'536'001), STEREO}), 0);
    Load(Asf({FileProperties(320000), STEREO}), 1);
    // A bit rate of 0 is refused just as a missing file properties object is in the next line.
    Load(Asf({FileProperties(0), STEREO}), 0);
    Load(Asf({STEREO}), 0);
    // Six channels, then a rate of 7999 and 192001 bytes per second, are refused one at a time
    // while the other values stay plausible; the last case shows 192000 bytes per second accepted.
    Load(Asf({PROPERTIES, StreamProperties(AUDIO_MEDIA, 6, 44100, 16000)}), 0);
    Load(Asf({PROPERTIES, StreamProperties(AUDIO_MEDIA, 1, 7999, 16000)}), 0);
    Load(Asf({PROPERTIES, StreamProperties(AUDIO_MEDIA, 1, 44100, 192001)}), 0);
    Load(Asf({PROPERTIES, StreamProperties(AUDIO_MEDIA, 1, 96000, 192000)}), 1);
}

TEST(WmaReaderTest, BrokenSizesEndTheWalk)
{
    Bytes file = Asf({PROPERTIES, STEREO, ContentDescription("T", "A", "D")});
    {
        SCOPED_TRACE("object of size 0 before the others");
        Bytes zero = Guid(CODEC_LIST) + LittleEndian(0, 8);
        // A size of 0 would never move the walk forward, so it has to end there. The two objects
        // needed for success come later and are not reached.
        Load(Asf({zero, PROPERTIES, STEREO}), 0);
    }
    {
        SCOPED_TRACE("object larger than the header");
        Bytes huge = Guid(CODEC_LIST) + LittleEndian(~0ull, 8);
        // Adding the largest 64-bit size to an offset would wrap round. The walk stops instead,
        // keeping the stream values read before it and leaving the title after it unread.
        CGeneralTagsInfo info = Load(Asf({PROPERTIES, STEREO, huge, ContentDescription("T", "A", "D")}));
        EXPECT_TRUE(info.title.empty());
    }
    {
        SCOPED_TRACE("string lengths past the object");
        // The first two lengths claim 65535 bytes and the other three are 0, with two bytes
        // present.
        Bytes content = Object(CONTENT_DESCRIPTION, LittleEndian(0xFFFF, 2) + LittleEndian(0xFFFF, 2 * 4) + "ab");
        Load(Asf({PROPERTIES, STEREO, content}), 1);
    }
    {
        SCOPED_TRACE("descriptor count and lengths past the object");
        // 65535 descriptors are announced, the first with a name of 65535 bytes, and again two
        // bytes follow.
        Bytes extended = Object(EXTENDED_CONTENT, LittleEndian(0xFFFF, 2) + LittleEndian(0xFFFF, 2) + "xy");
        Load(Asf({PROPERTIES, STEREO, extended}), 1);
    }
    {
        SCOPED_TRACE("header object count and size far beyond the file");
        Bytes header = file;
        // Byte 16 is the header's size field and byte 24 its object count. The reader must be held
        // by the real end of the file; after the last object it meets the zero data, which looks
        // like an object of size 0.
        header.replace(16, 8, LittleEndian(~0ull, 8));
        header.replace(24, 4, LittleEndian(0xFFFFFFFF, 4));
        EXPECT_EQ(Load(header).title, "T");
    }
    {
        SCOPED_TRACE("truncated anywhere");
        // The cuts fall in an empty file, in the header's GUID, one byte short of the 30-byte
        // header, inside the first object and five bytes before the end of the last one.
        for (size_t size : {size_t{0}, size_t{10}, size_t{29}, size_t{60}, file.size() - 16000 - 5}) {
            CGeneralTagsInfo info;
            // The result is not checked: the call only has to return.
            LoadBytes(file.substr(0, size), CGeneralTagsInfo::TYPE_WMA, info);
        }
    }
}

TEST(WmaReaderTest, FfmpegFilesAgreeWithMediainfo)
{
    if (!HaveTool("ffmpeg") || !HaveTool("mediainfo"))
        GTEST_SKIP() << "ffmpeg or mediainfo missing";
    TempDir dir;
    // 320 kbps at 48 kHz is the top of what the encoder offers.
    for (const char* rates : {"-ar 44100 -b:a 128k", "-ar 48000 -b:a 320k"}) {
        SCOPED_TRACE(rates);
        // Both rounds use the same name; -y lets ffmpeg overwrite the first file.
        const std::string wma = dir.file("a.wma");
        ASSERT_EQ(RunQuiet(std::string("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=5' -ac 2 ") +
                               rates + " -c:a wmav2 -metadata title=Tune -metadata artist=Band "
                               "-metadata WM/AlbumTitle=Record -metadata WM/TrackNumber=3 -metadata comment=Note " + wma),
                  0);
        CGeneralTagsInfo info;
        ASSERT_EQ(info.loadInfo(wma.c_str(), CGeneralTagsInfo::TYPE_WMA), 1);
        const std::string peer =
            Capture("mediainfo --Inform='Audio;%SamplingRate% %Channel(s)% %BitRate% %Duration%' " + wma);
        int rate = 0, channels = 0, bitrate = 0;
        double durationMs = 0;
        // The four numbers are needed by the comparisons below, so a different output ends the
        // test here and is shown.
        ASSERT_EQ(std::sscanf(peer.c_str(), "%d %d %d %lf", &rate, &channels, &bitrate, &durationMs), 4) << peer;
        EXPECT_EQ(info.sampleRate, rate);
        EXPECT_EQ(info.channels, std::to_string(channels) + " Stereo");
        // mediainfo gives bits per second; the division drops the rest, so 128000 is expected as
        // "128 kbps".
        EXPECT_EQ(info.bitrate, std::to_string(bitrate / 1000) + " kbps");
        // The fixed zero works because the tone lasts 5 s, which leaves a single digit once the
        // fraction is dropped.
        EXPECT_EQ(info.length, "00:0" + std::to_string(static_cast<int>(durationMs / 1000)));
        EXPECT_EQ(info.format, "Windows Media Audio V8");
        EXPECT_EQ(info.title, "Tune");
        EXPECT_EQ(info.artist, "Band");
        EXPECT_EQ(info.album, "Record");
        EXPECT_EQ(info.track, 3);
        EXPECT_EQ(info.comment, "Note");
    }
}

} // namespace
