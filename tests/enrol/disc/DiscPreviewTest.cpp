// The preview of a disc: CD-Text decoding, the CDDB lookup and merge, and
// the genre's capital letter.
#include "DiscTestSupport.h"

#include "../../drives/CddbServerFixture.h"
#include "drives/CdTextDecoder.h"

#include <gtest/gtest.h>

namespace orbica::enrol::test {
namespace {

using drives::CdTextPack;

// The packs of one run: data cut into 12-byte pieces (zero-padded).
std::vector<CdTextPack> Packs(uint8_t type, const std::string& data, uint8_t block = 0)
{
    // Only type, running number, block and data are set here. Byte 1, the low bits of byte 3 and
    // the CRC bytes 16 and 17 stay zero. A run of 28 bytes gives three packs, the last with 4
    // bytes of data and 8 zeros.
    std::vector<CdTextPack> packs;
    for (size_t at = 0; at < data.size(); at += 12) {
        CdTextPack pack {};
        pack[0] = type;
        // Counts from 0 again in each run, so joined runs repeat their numbers.
        pack[2] = static_cast<uint8_t>(packs.size());
        // The block number sits above the low four bits, which stay free for the character
        // position that HeaderedPacks adds.
        pack[3] = static_cast<uint8_t>(block << 4);
        for (size_t k = 0; k < 12 && at + k < data.size(); ++k)
            pack[4 + k] = static_cast<uint8_t>(data[at + k]);
        packs.push_back(pack);
    }
    return packs;
}

std::vector<CdTextPack> Join(std::initializer_list<std::vector<CdTextPack>> runs)
{
    std::vector<CdTextPack> all;
    for (const auto& run : runs)
        all.insert(all.end(), run.begin(), run.end());
    return all;
}

std::string Z(std::initializer_list<std::string> strings)
{
    std::string data;
    // The zero is built with an explicit length, since appending a "\0" literal would add nothing.
    // An empty string still leaves its zero, which keeps the strings after it on their own tracks.
    for (const std::string& s : strings)
        data += s + std::string(1, '\0');
    return data;
}

TEST(CdText, StringsRunAcrossPacksAndGenreLosesItsCode)
{
    // String 0 of a run belongs to the album and string k to track k. The album title takes 25
    // bytes and its zero one more, so it runs through two packs and "First" begins at byte 26,
    // inside the third. The genre run starts with two code bytes, given with their length because
    // the first is zero. In the last run string 0 is the disc's UPC and the others are ISRCs.
    const auto packs = Join({Packs(0x80, Z({"A Rather Long Album Title", "First", "Second song", "Third"})),
                             Packs(0x81, Z({"", "Ann", " Ann ", ""})),
                             Packs(0x87, std::string("\x00\x07", 2) + Z({" Jazz "})),
                             Packs(0x8E, Z({"0123456789012", "", "GBAYE0601499"}))});
    drives::CdTextInfo info;
    // These packs have zero CRC bytes and are still expected to decode.
    ASSERT_TRUE(drives::DecodeCdText(packs, 3, &info));
    EXPECT_EQ(info.album, "A Rather Long Album Title");
    ASSERT_EQ(info.tracks.size(), 3u);
    EXPECT_EQ(info.tracks[0].title, "First");
    EXPECT_EQ(info.tracks[1].title, "Second song");
    EXPECT_EQ(info.tracks[2].title, "Third");
    EXPECT_EQ(info.tracks[1].isrc, "GBAYE0601499");
    EXPECT_EQ(info.genre, "Jazz");
    EXPECT_EQ(info.upc, "0123456789012");
    // The album's own performer is empty, " Ann " is trimmed before it is compared, and the tracks
    // without a performer do not count as a second name.
    EXPECT_EQ(info.artist, "Ann") << "one performer on every track named becomes the artist";
}

TEST(CdText, AlbumArtistRule)
{
    // The artist is input and output at once: a given name wins, one distinct performer is taken
    // over, two or more become "Various", and none leaves it empty.
    struct Case {
        std::string artist;
        std::vector<std::string> performers;
        std::string expected;
    } cases[] = {
        {"", {"A", "", "A"}, "A"},
        {"", {"A", "B"}, "Various"},
        {"", {"", ""}, ""},
        {"Band", {"A", "B"}, "Band"},
    };
    for (Case& c : cases) {
        drives::ApplyAlbumArtistRule(c.performers, &c.artist);
        EXPECT_EQ(c.artist, c.expected);
    }
}

TEST(CdText, BadPackTypeEndsTheDecodingAndTracksBeyondTheDiscAreDropped)
{
    drives::CdTextInfo info;
    // No packs at all count as a failure, not as an empty result.
    EXPECT_FALSE(drives::DecodeCdText({}, 2, &info));
    // The run names four tracks but the disc has two, so "Three" and "Four" have no row to go to.
    // The pack of type 0x70 comes last, after the titles have been read.
    auto packs = Join({Packs(0x80, Z({"Album", "One", "Two", "Three", "Four"})), Packs(0x70, Z({"x"}))});
    EXPECT_FALSE(drives::DecodeCdText(packs, 2, &info));
    // The return value is false, yet what was decoded before the bad pack stays in the result.
    EXPECT_EQ(info.album, "Album");
    EXPECT_EQ(info.tracks.size(), 2u);
    EXPECT_EQ(info.tracks[1].title, "Two");
}

// The packs of one run as a disc holds them: each pack's header names the
// string its first byte belongs to (byte 1) and how many characters of it
// came before (byte 3, low 4 bits); terminator is the zero run that ends
// each string (two zeros for double-byte text).
std::vector<CdTextPack> HeaderedPacks(uint8_t type, const std::vector<std::string>& strings, uint8_t block = 0,
                                      bool doubleByte = false)
{
    // Double-byte text needs two zeros, because a single zero byte would not fill a whole
    // character.
    const std::string terminator(doubleByte ? 2 : 1, '\0');
    std::string data;
    // Filled for the terminators too, so that a pack starting on one still finds its string.
    std::vector<std::pair<size_t, size_t>> owner; // per byte: string, position
    for (size_t k = 0; k < strings.size(); ++k) {
        const std::string text = strings[k] + terminator;
        // Positions count characters, not bytes, so two bytes share one position in double-byte
        // text.
        for (size_t c = 0; c < text.size(); ++c)
            owner.emplace_back(k, c / (doubleByte ? 2 : 1));
        data += text;
    }
    std::vector<CdTextPack> packs = Packs(type, data, block);
    for (size_t i = 0; i < packs.size(); ++i) {
        // The pack's first data byte decides its header. With "Album", "One" and "Second title
        // runs long", pack 1 starts at byte 12; the third string starts at byte 10, so the header
        // says string 2, position 2.
        const auto [string, position] = owner[i * 12];
        packs[i][1] = static_cast<uint8_t>(string);
        // Added with |= to keep the block number that Packs wrote. The position is capped at 15,
        // the highest value four bits hold; a larger one would spill into the block number.
        packs[i][3] |= static_cast<uint8_t>((doubleByte ? 0x80 : 0) | std::min<size_t>(position, 15));
    }
    return packs;
}

// The first size-information pack of a block, naming its character code.
CdTextPack SizePack(uint8_t block, uint8_t characterCode)
{
    CdTextPack pack {};
    pack[0] = 0x8F;
    pack[3] = static_cast<uint8_t>(block << 4);
    pack[4] = characterCode;
    return pack;
}

std::vector<CdTextPack> WithCrc(std::vector<CdTextPack> packs)
{
    // Has to come after every other change to a pack, because the sum covers the header bytes as
    // well as the data.
    for (CdTextPack& pack : packs) {
        const uint16_t crc = drives::CdTextPackCrc(pack);
        // Stored high byte first: a sum of 0xDE9F becomes 0xDE in byte 16 and 0x9F in byte 17.
        pack[16] = static_cast<uint8_t>(crc >> 8);
        pack[17] = static_cast<uint8_t>(crc);
    }
    return packs;
}

TEST(CdText, PackCrcIsTheCcittSumOfTheFirstSixteenBytes)
{
    // Sums from Python's binascii.crc_hqx(bytes, 0) ^ 0xFFFF.
    const std::pair<std::string, uint16_t> cases[] = {
        {"80000000416c62756d00466972730000", 0xDE9F},
        {"8f000000800102000000000000000000", 0x22F6},
    };
    // Each hex text has 32 digits, two for each of the 16 bytes the sum covers.
    for (const auto& [hex, crc] : cases) {
        CdTextPack pack {};
        for (size_t i = 0; i < 16; ++i)
            pack[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        EXPECT_EQ(drives::CdTextPackCrc(pack), crc) << hex;
        pack[16] = static_cast<uint8_t>(crc >> 8);
        pack[17] = static_cast<uint8_t>(crc);
        EXPECT_TRUE(drives::HasValidCdTextCrc(pack));
        // One flipped bit inside the summed bytes is enough to make the stored sum wrong.
        pack[9] ^= 0x01;
        EXPECT_FALSE(drives::HasValidCdTextCrc(pack));
    }
}

// A pack damaged on its way (its CRC fails) loses only the strings it held:
// the titles after it stay with their own tracks.
TEST(CdText, DamagedPackIsDroppedAndLaterTitlesKeepTheirTracks)
{
    // The sums are computed while the packs are still whole, so the change made below leaves pack
    // 2 with a sum that no longer fits.
    std::vector<CdTextPack> packs = WithCrc(HeaderedPacks(
        0x80, {"Album", "One", "Second title runs long", "Three", "Four", "Fifth"}));
    ASSERT_GE(packs.size(), 4u);
    // Pack 2 holds "runs long\0Thr": a zero byte turned into a letter.
    ASSERT_EQ(packs[2][4 + 8], 0);
    // Removes the zero between titles 2 and 3. A decoder that only counted zeros would now move
    // every later title up by one track; the header of pack 3, which says string 3, puts them
    // right again.
    packs[2][4 + 8] = 'X';
    drives::CdTextInfo info;
    // One dropped pack does not make the whole decoding fail.
    ASSERT_TRUE(drives::DecodeCdText(packs, 5, &info));
    EXPECT_EQ(info.album, "Album");
    EXPECT_EQ(info.tracks[0].title, "One");
    EXPECT_EQ(info.tracks[1].title, "") << "the damaged string is dropped, not half kept";
    EXPECT_EQ(info.tracks[3].title, "Four");
    EXPECT_EQ(info.tracks[4].title, "Fifth");
}

struct CharacterSetCase {
    const char* name;
    std::vector<CdTextPack> packs;
    std::string album, first, second;
    // Makes the test framework print the case by its name instead of dumping the raw bytes of its
    // packs.
    friend void PrintTo(const CharacterSetCase& c, std::ostream* out) { *out << c.name; }
};

class CdTextCharacterSets : public ::testing::TestWithParam<CharacterSetCase> {};

TEST_P(CdTextCharacterSets, BlocksAreReadInTheirOwnCode)
{
    // The expected texts are UTF-8, whatever code the packs use.
    const CharacterSetCase& c = GetParam();
    drives::CdTextInfo info;
    ASSERT_TRUE(drives::DecodeCdText(c.packs, 2, &info));
    EXPECT_EQ(info.album, c.album);
    EXPECT_EQ(info.tracks[0].title, c.first);
    EXPECT_EQ(info.tracks[1].title, c.second);
}

// Joined packs put the size pack after the texts, so a block's character code is known only once
// its text packs have gone by. In the first case the album takes 8 bytes and two zeros; pack 1
// therefore starts at byte 12, on the second character of string 1, and its header says position
// 1. The tab case has no size pack at all.
INSTANTIATE_TEST_SUITE_P(
    Codes, CdTextCharacterSets,
    ::testing::Values(
        // MS-JIS, two-byte terminators: "アルバム", "テスト", "歌".
        CharacterSetCase {"msjis",
                          Join({HeaderedPacks(0x80, {"\x83\x41\x83\x8b\x83\x6f\x83\x80", "\x83\x65\x83\x58\x83\x67",
                                                     "\x89\xcc"}, 0, true),
                                {SizePack(0, 0x80)}}),
                          "\xe3\x82\xa2\xe3\x83\xab\xe3\x83\x90\xe3\x83\xa0",
                          "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88", "\xe6\xad\x8c"},
        // ISO 8859-1 in block 0, then a Korean block that cannot be read:
        // block 0's texts stay.
        CharacterSetCase {"korean",
                          Join({HeaderedPacks(0x80, {"Caf\xe9", "One", "Two"}, 0), {SizePack(0, 0x00)},
                                HeaderedPacks(0x80, {"\xb0\xa1\xb0\xa1", "\xb0\xa2", "\xb0\xa3"}, 1, true),
                                {SizePack(1, 0x81)}}),
                          "Caf\xc3\xa9", "One", "Two"},
        // A tab repeats the text of the track before.
        CharacterSetCase {"tab", HeaderedPacks(0x80, {"Album", "Same", "\t"}), "Album", "Same", "Same"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Genre, OnlyALeadingLowerCaseLetterIsRaised)
{
    // The accented word begins with byte 0xC3, which is no ASCII letter, so it passes through
    // unchanged instead of being broken in its first byte.
    const std::pair<std::string, std::string> cases[] = {
        {"rock", "Rock"}, {"80s", "80s"}, {"", ""}, {"Jazz", "Jazz"}, {"newage", "Newage"}, {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CapitaliseGenre(in), out) << in;
}

TEST(Preview, CdTextOfTheDiscFillsRowsWithoutAskingCddb)
{
    scsi::DiscModel model = drives::test::LoadModel("audio-isrc-from-3.json");
    const auto packs = Join({Packs(0x80, Z({"Album", "One", "Two", "Three", "Four"})),
                             Packs(0x81, Z({"", "X", "Y", "", ""})), Packs(0x87, std::string("\x00\x01", 2) + Z({"rock"}))});
    // The fake drive holds CD-Text as one flat run of bytes, so the packs are laid end to end.
    for (const CdTextPack& pack : packs)
        model.cdText.insert(model.cdText.end(), pack.begin(), pack.end());
    model.cdTextPresent = true;
    drives::test::FakeDriveRig rig(model);
    // Answers anything with "no match" and records what it was asked, so a needless lookup shows
    // up in the request list.
    drives::test::CddbServerFixture server([](const std::string&) {
        return drives::test::CannedAnswer {drives::test::CddbServerFixture::HttpAnswer("202 No match found\r\n")};
    });
    drives::CddbClientSettings cddb;
    cddb.server = server.url();
    DiscPreview preview;
    ASSERT_TRUE(ReadDiscPreview(rig.manager, rig.index, &cddb, &preview, nullptr));
    EXPECT_EQ(preview.textSource, TrackTextSource::CdText);
    EXPECT_EQ(preview.album, "Album");
    // The album has no performer of its own and tracks 1 and 2 name two different ones.
    EXPECT_EQ(preview.artist, "Various");
    EXPECT_EQ(preview.genre, "Rock");
    ASSERT_EQ(preview.tracks.size(), 4u);
    EXPECT_EQ(preview.tracks[3].title, "Four");
    // The packs carry no ISRC run, so merging the texts must not blank the code read from the
    // drive.
    EXPECT_EQ(preview.tracks[3].isrc, "GBAYE0601499") << "the drive's ISRC stays";
    EXPECT_EQ(preview.tracks[1].performer, "Y");
    EXPECT_TRUE(server.requests().empty());
}

TEST(Preview, CddbRecordIsMergedWhenTheDiscHasNoCdText)
{
    drives::test::FakeDriveRig rig("audio-isrc-from-3.json");
    drives::CddbDiscId id;
    // Read before the server is set up, because the canned answers have to name this disc's own
    // ID.
    ASSERT_TRUE(rig.manager.GetDiscId(rig.index, &id));
    // The title, artist and genre inside the record differ on purpose from those in the query's
    // answer, which shows which source wins. TTITLE numbers start at 0, so TTITLE0 is track 1, and
    // TTITLE4 is one more than the disc has.
    const std::string record = "210 newage " + id.hex() + " CD database entry follows\r\n# xmcd\r\nDISCID=" +
                               id.hex() + "\r\nDTITLE=Wrong / Wrong\r\nDYEAR=1987\r\nDGENRE=Other\r\n"
                               "TTITLE0=Opening\r\nTTITLE1=Middle\r\nTTITLE2=Late\r\nTTITLE3=End\r\nTTITLE4=Extra\r\n"
                               "EXTD=\r\nPLAYORDER=\r\n.\r\n";
    // A lookup takes two requests: the query yields a category and an ID, and the read uses both
    // to fetch the record. Anything else gets an error answer. The handler refers to id and
    // record, which are declared first and so outlive the server.
    drives::test::CddbServerFixture server([&](const std::string& request) {
        using F = drives::test::CddbServerFixture;
        if (request.find("cddb+query+" + id.hex()) != std::string::npos)
            return drives::test::CannedAnswer {F::HttpAnswer("200 newage " + id.hex() + " The Artist / The Album\r\n")};
        if (request.find("cddb+read+newage+" + id.hex()) != std::string::npos)
            return drives::test::CannedAnswer {F::HttpAnswer(record)};
        return drives::test::CannedAnswer {F::HttpAnswer("500 Unrecognized command\r\n")};
    });
    drives::CddbClientSettings cddb;
    cddb.server = server.url();
    cddb.timeoutMs = 3000;
    DiscPreview preview;
    ASSERT_TRUE(ReadDiscPreview(rig.manager, rig.index, &cddb, &preview, nullptr));
    EXPECT_EQ(preview.textSource, TrackTextSource::Cddb) << preview.cddbProblem;
    EXPECT_EQ(preview.artist, "The Artist");
    EXPECT_EQ(preview.album, "The Album");
    // Comes from the category "newage" with its first letter raised, not from the record's DGENRE.
    EXPECT_EQ(preview.genre, "Newage");
    EXPECT_EQ(preview.year, "1987");
    ASSERT_EQ(preview.tracks.size(), 4u);
    EXPECT_EQ(preview.tracks[0].title, "Opening");
    EXPECT_EQ(preview.tracks[3].title, "End");
    EXPECT_EQ(preview.tracks[2].isrc, "GBAYE0601498");
}

// "Example Disc" fills its pack to the end and the next pack's header starts
// track 1's title: the album ends there even without its zero byte.
TEST(Preview, ThePackHeaderEndsAStringThatLacksItsTerminator)
{
    drives::test::FakeDriveRig rig("audio-one-track.json");
    DiscPreview preview;
    // Null settings mean no CDDB lookup, so the texts can come only from the disc.
    ASSERT_TRUE(ReadDiscPreview(rig.manager, rig.index, nullptr, &preview, nullptr));
    EXPECT_EQ(preview.textSource, TrackTextSource::CdText);
    EXPECT_EQ(preview.album, "Example Disc");
    ASSERT_EQ(preview.tracks.size(), 1u);
    EXPECT_EQ(preview.tracks[0].title, "First Song");
    EXPECT_EQ(preview.artist, "Performer");
}

TEST(Preview, CddbArtistWithASlashStaysWhole)
{
    DiscPreview preview;
    // The merge fills rows that already exist, so the preview needs its one track beforehand.
    preview.tracks.resize(1);
    // The artist ends at the slash with a space on each side; the bare slash in "AC/DC" belongs to
    // the name.
    drives::CddbMatch match {"rock", "0a0b0c0d", "AC/DC / Back in Black"};
    drives::CddbDiscRecord record;
    record.trackTitles = {"Hells Bells"};
    MergeCddbRecord(match, record, &preview);
    EXPECT_EQ(preview.artist, "AC/DC");
    EXPECT_EQ(preview.album, "Back in Black");
    EXPECT_EQ(preview.tracks[0].title, "Hells Bells");
}

TEST(Preview, UnknownDiscKeepsTheDefaultTitles)
{
    drives::test::FakeDriveRig rig("audio-isrc-from-3.json");
    drives::test::CddbServerFixture server([](const std::string&) {
        return drives::test::CannedAnswer {drives::test::CddbServerFixture::HttpAnswer("202 No match found\r\n")};
    });
    drives::CddbClientSettings cddb;
    cddb.server = server.url();
    cddb.timeoutMs = 3000;
    DiscPreview preview;
    // A disc unknown to the server is no failure: the preview succeeds and cddbProblem says why
    // there are no texts.
    ASSERT_TRUE(ReadDiscPreview(rig.manager, rig.index, &cddb, &preview, nullptr));
    EXPECT_EQ(preview.textSource, TrackTextSource::None);
    EXPECT_FALSE(preview.cddbProblem.empty());
    EXPECT_EQ(preview.tracks[0].title, "Track 1");
}

} // namespace
} // namespace orbica::enrol::test
