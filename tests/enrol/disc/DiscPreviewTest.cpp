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
    std::vector<CdTextPack> packs;
    for (size_t at = 0; at < data.size(); at += 12) {
        CdTextPack pack {};
        pack[0] = type;
        pack[2] = static_cast<uint8_t>(packs.size());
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
    for (const std::string& s : strings)
        data += s + std::string(1, '\0');
    return data;
}

TEST(CdText, StringsRunAcrossPacksAndGenreLosesItsCode)
{
    const auto packs = Join({Packs(0x80, Z({"A Rather Long Album Title", "First", "Second song", "Third"})),
                             Packs(0x81, Z({"", "Ann", " Ann ", ""})),
                             Packs(0x87, std::string("\x00\x07", 2) + Z({" Jazz "})),
                             Packs(0x8E, Z({"0123456789012", "", "GBAYE0601499"}))});
    drives::CdTextInfo info;
    ASSERT_TRUE(drives::DecodeCdText(packs, 3, &info));
    EXPECT_EQ(info.album, "A Rather Long Album Title");
    ASSERT_EQ(info.tracks.size(), 3u);
    EXPECT_EQ(info.tracks[0].title, "First");
    EXPECT_EQ(info.tracks[1].title, "Second song");
    EXPECT_EQ(info.tracks[2].title, "Third");
    EXPECT_EQ(info.tracks[1].isrc, "GBAYE0601499");
    EXPECT_EQ(info.genre, "Jazz");
    EXPECT_EQ(info.upc, "0123456789012");
    EXPECT_EQ(info.artist, "Ann") << "one performer on every track named becomes the artist";
}

TEST(CdText, AlbumArtistRule)
{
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
    EXPECT_FALSE(drives::DecodeCdText({}, 2, &info));
    auto packs = Join({Packs(0x80, Z({"Album", "One", "Two", "Three", "Four"})), Packs(0x70, Z({"x"}))});
    EXPECT_FALSE(drives::DecodeCdText(packs, 2, &info));
    EXPECT_EQ(info.album, "Album");
    EXPECT_EQ(info.tracks.size(), 2u);
    EXPECT_EQ(info.tracks[1].title, "Two");
}

TEST(Genre, OnlyALeadingLowerCaseLetterIsRaised)
{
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
    for (const CdTextPack& pack : packs)
        model.cdText.insert(model.cdText.end(), pack.begin(), pack.end());
    model.cdTextPresent = true;
    drives::test::FakeDriveRig rig(model);
    drives::test::CddbServerFixture server([](const std::string&) {
        return drives::test::CannedAnswer {drives::test::CddbServerFixture::HttpAnswer("202 No match found\r\n")};
    });
    drives::CddbClientSettings cddb;
    cddb.server = server.url();
    DiscPreview preview;
    ASSERT_TRUE(ReadDiscPreview(rig.manager, rig.index, &cddb, &preview, nullptr));
    EXPECT_EQ(preview.textSource, TrackTextSource::CdText);
    EXPECT_EQ(preview.album, "Album");
    EXPECT_EQ(preview.artist, "Various");
    EXPECT_EQ(preview.genre, "Rock");
    ASSERT_EQ(preview.tracks.size(), 4u);
    EXPECT_EQ(preview.tracks[3].title, "Four");
    EXPECT_EQ(preview.tracks[3].isrc, "GBAYE0601499") << "the drive's ISRC stays";
    EXPECT_EQ(preview.tracks[1].performer, "Y");
    EXPECT_TRUE(server.requests().empty());
}

TEST(Preview, CddbRecordIsMergedWhenTheDiscHasNoCdText)
{
    drives::test::FakeDriveRig rig("audio-isrc-from-3.json");
    drives::CddbDiscId id;
    ASSERT_TRUE(rig.manager.GetDiscId(rig.index, &id));
    const std::string record = "210 newage " + id.hex() + " CD database entry follows\r\n# xmcd\r\nDISCID=" +
                               id.hex() + "\r\nDTITLE=Wrong / Wrong\r\nDYEAR=1987\r\nDGENRE=Other\r\n"
                               "TTITLE0=Opening\r\nTTITLE1=Middle\r\nTTITLE2=Late\r\nTTITLE3=End\r\nTTITLE4=Extra\r\n"
                               "EXTD=\r\nPLAYORDER=\r\n.\r\n";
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
    EXPECT_EQ(preview.genre, "Newage");
    EXPECT_EQ(preview.year, "1987");
    ASSERT_EQ(preview.tracks.size(), 4u);
    EXPECT_EQ(preview.tracks[0].title, "Opening");
    EXPECT_EQ(preview.tracks[3].title, "End");
    EXPECT_EQ(preview.tracks[2].isrc, "GBAYE0601498");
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
    ASSERT_TRUE(ReadDiscPreview(rig.manager, rig.index, &cddb, &preview, nullptr));
    EXPECT_EQ(preview.textSource, TrackTextSource::None);
    EXPECT_FALSE(preview.cddbProblem.empty());
    EXPECT_EQ(preview.tracks[0].title, "Track 1");
}

} // namespace
} // namespace orbica::enrol::test
