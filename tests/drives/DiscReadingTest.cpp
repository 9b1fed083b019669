// Disc reading over fake drives: every disc model of tests/data/drives read
// as the add-disc dialog reads it, the disc ids checked against a separate
// computation, and the parsers of the drive's answers on damaged input.
#include "DriveTestSupport.h"

#include "drives/CdText.h"
#include "drives/MmcCommands.h"
#include "drives/SubChannelCode.h"
#include "drives/TocParser.h"

#include <gtest/gtest.h>

namespace orbica::drives::test {
namespace {

// What one ReadDisc of the named model must leave behind. trackFrames may list fewer tracks than
// the disc has; the listed ones are checked.
struct DiscCase {
    const char* model;
    bool readable;
    const char* label;      // after ReadDisc with "previous" passed in
    uint8_t kind;
    uint32_t dvd;
    uint32_t tracks;
    uint32_t lastAudio;
    int32_t playingFrames;
    int64_t discBytes;
    std::vector<uint32_t> trackFrames; // the first tracks' lengths
    const char* upc;
    std::vector<std::string> isrc;
};

std::ostream& operator<<(std::ostream& out, const DiscCase& c) { return out << c.model; }

// Sizes are frames times 2048, for audio discs too. In cd-extra.json eleven tracks of 18000 frames
// and one of 17850 make the playing time of 215850; the 11400 frame gap and 42600 frames of data
// bring it to the 269850 behind discBytes. In descending.json track 2 begins 22500 frames before
// track 1, so it runs 67500 frames to the lead-out while the disc counts 45000.
const std::vector<DiscCase> DISC_CASES = {
    {"audio-one-track.json", true, "AUDIO CD", DISC_AUDIO_CD, 0, 1, 1, 204620, 204620LL * 2048, {204620},
     "4006381333931", {""}},
    {"audio-isrc-from-3.json", true, "AUDIO CD", DISC_AUDIO_CD, 0, 4, 4, 72000, 72000LL * 2048,
     {18000, 18000, 18000, 18000}, "", {"", "", "GBAYE0601498", "GBAYE0601499"}},
    {"audio-no-isrc.json", true, "AUDIO CD", DISC_AUDIO_CD, 0, 4, 4, 72000, 72000LL * 2048, {18000}, "", {}},
    {"data.json", true, "BACKUP 2004", DISC_DATA_CD, 0, 1, 0, 269850, 269850LL * 2048, {269850}, "", {}},
    {"data-no-label.json", true, "previous", DISC_DATA_CD, 0, 1, 0, 44850, 44850LL * 2048, {44850}, "", {}},
    // Track 12 ends 152 seconds before track 13 (data) begins: the lead-out
    // of the audio session, the lead-in of the data session and the data
    // track's pre-gap (11400 frames). Track 13 has no length, the playing
    // time ends with track 12 and the size is the whole disc's.
    {"cd-extra.json", true, "previous", DISC_CD_EXTRA, 0, 13, 12, 215850, 269850LL * 2048,
     {18000, 18000, 18000, 18000, 18000, 18000, 18000, 18000, 18000, 18000, 18000, 17850, 0}, "", {}},
    {"data-then-audio.json", true, "previous", DISC_CD_XA, 0, 3, 3, 134850, 134850LL * 2048, {89850, 22500, 22500},
     "", {}},
    {"cd-xa.json", true, "previous", DISC_CD_XA, 0, 1, 0, 179850, 179850LL * 2048, {179850}, "", {}},
    {"dvd-rom.json", true, "previous", DISC_DVD_ROM, 1, 1, 0, 0, 0x230550LL * 2048, {}, "", {}},
    {"dvd-r.json", true, "previous", DISC_DVD_R, 1, 1, 0, 0, 0x230550LL * 2048, {}, "", {}},
    {"dvd-plus-r.json", true, "previous", DISC_DVD_R, 1, 1, 0, 0, 0x230550LL * 2048, {}, "", {}},
    {"dvd-plus-rw.json", true, "previous", DISC_DVD_RW, 1, 1, 0, 0, 0x230550LL * 2048, {}, "", {}},
    // Book type 5: no kind, but still a DVD (no CD table of contents is read).
    {"dvd-book5.json", true, "previous", DISC_UNKNOWN, 1, 1, 0, 0, 0x230550LL * 2048, {}, "", {}},
    // About 7.8 GB, not the 33 GB of end - start over layer 1's numbering.
    {"dvd-dual-layer.json", true, "previous", DISC_DVD_ROM, 1, 1, 0, 0, 0x3A0002LL * 2048, {}, "", {}},
    {"dvd-dual-layer-no-capacity.json", true, "previous", DISC_DVD_ROM, 1, 1, 0, 0, 0x3A0002LL * 2048, {}, "", {}},
    // A refused table of contents leaves the disc without kind or tracks;
    // sector 16 still reads, so the disc counts as readable.
    {"malformed-toc.json", true, "previous", DISC_UNKNOWN, 0, 0, 0, 0, 0, {}, "", {}},
    {"short-toc.json", true, "previous", DISC_UNKNOWN, 0, 0, 0, 0, 0, {}, "", {}},
    // Track 2 starts before track 1: the length is 0, never a wrapped 4 billion.
    {"descending.json", true, "AUDIO CD", DISC_AUDIO_CD, 0, 2, 2, 45000, 45000LL * 2048, {0, 67500}, "", {"", ""}},
    {"empty.json", false, "previous", DISC_UNKNOWN, 0, 0, 0, 0, 0, {}, "", {}},
};

class DiscReadingTest : public ::testing::TestWithParam<DiscCase> {};

TEST_P(DiscReadingTest, ReadsWhatTheModelHolds)
{
    const DiscCase& expected = GetParam();
    FakeDriveRig rig(expected.model);
    ASSERT_EQ(rig.index, 0);
    // A preset text shows whether ReadDisc wrote a label: for rows that expect "previous" it must
    // leave the caller's string as it was.
    std::string label = "previous";
    EXPECT_EQ(rig.manager.ReadDisc(0, &label), expected.readable);
    const CDDriveInfo& info = *rig.manager.GetDrive(0);
    EXPECT_EQ(info.readable, expected.readable ? 1 : 0);
    EXPECT_EQ(label, expected.label);
    EXPECT_EQ(info.discKind, expected.kind);
    EXPECT_EQ(info.dvd, expected.dvd);
    EXPECT_EQ(info.trackCount, expected.tracks);
    EXPECT_EQ(info.lastAudioTrack, expected.lastAudio);
    if (!expected.dvd) {
        EXPECT_EQ(info.playingFrames(), expected.playingFrames);
    }
    EXPECT_EQ(info.discBytes, expected.discBytes);
    for (size_t i = 0; i < expected.trackFrames.size(); ++i)
        EXPECT_EQ(info.trackFrames[i], expected.trackFrames[i]) << "track " << i + 1;
    EXPECT_EQ(info.upc, expected.upc);
    EXPECT_EQ(info.isrcList, expected.isrc);
}

INSTANTIATE_TEST_SUITE_P(Models, DiscReadingTest, ::testing::ValuesIn(DISC_CASES));

// The CDDB disc id as libdiscid computes it, from frame offsets alone.
uint32_t FreedbIdFromOffsets(const std::vector<int>& offsets, int leadOut)
{
    // Adds the decimal digits of each track's start in whole seconds. A single track at frame 150
    // starts at second 2, so its sum is 2.
    int sum = 0;
    for (int offset : offsets)
        for (int seconds = offset / 75; seconds > 0; seconds /= 10)
            sum += seconds % 10;
    // Both ends are cut to whole seconds before subtracting, which can differ by one from dividing
    // the difference. With the lead-out at 204770 this is 2730 - 2 = 2728, or 0xAA8; with digit
    // sum 2 and one track the id is 0x020AA801.
    const int length = leadOut / 75 - offsets.front() / 75;
    return static_cast<uint32_t>(sum % 255) << 24 | static_cast<uint32_t>(length) << 8 |
           static_cast<uint32_t>(offsets.size());
}

TEST(DiscIdTest, MatchesTheExampleAndAnIndependentComputation)
{
    for (const char* name : {"audio-one-track.json", "audio-isrc-from-3.json", "cd-extra.json", "data.json",
                             "data-then-audio.json", "descending.json"}) {
        SCOPED_TRACE(name);
        const scsi::DiscModel model = LoadModel(name);
        std::vector<int> offsets;
        std::string joined;
        for (const scsi::TocEntryModel& entry : model.toc) {
            // A minute is 60 * 75 = 4500 frames. Disc addresses start two seconds ahead of the
            // first data sector, so a first track at 00:02:00 gives 150.
            offsets.push_back(entry.minutes * 4500 + entry.seconds * 75 + entry.frames);
            joined += (joined.empty() ? "" : "+") + std::to_string(offsets.back());
        }
        const int leadOut = model.leadout.minutes * 4500 + model.leadout.seconds * 75 + model.leadout.frames;
        // The expected values come from the model itself, so they do not depend on the command or
        // parsing code under test.
        FakeDriveRig rig(model);
        CddbDiscId id;
        ASSERT_TRUE(rig.manager.GetDiscId(0, &id));
        EXPECT_EQ(id.discId, FreedbIdFromOffsets(offsets, leadOut));
        EXPECT_EQ(id.frameOffsets, joined);
        EXPECT_EQ(id.trackCount, static_cast<int>(offsets.size()));
        // discSeconds is the lead-out position, not the length inside the id: 2730 against 2728
        // for audio-one-track.json.
        EXPECT_EQ(id.discSeconds, leadOut / 75);
    }
    FakeDriveRig example("audio-one-track.json");
    CddbDiscId id;
    ASSERT_TRUE(example.manager.GetDiscId(0, &id));
    EXPECT_EQ(id.discId, 0x020AA801u);
    EXPECT_EQ(id.hex(), "020aa801");
    EXPECT_EQ(id.frameOffsets, "150");
    EXPECT_EQ(id.discSeconds, 2730);
}

TEST(DiscIdTest, FourChannelTracksOnlyDoNotQualifyAndBadTablesGiveNoId)
{
    scsi::DiscModel model = LoadModel("audio-one-track.json");
    // Replaces the control value of the disc's only track, so no track is left that could qualify
    // the disc for an id.
    model.toc[0].control = CONTROL_FOUR_CHANNEL;
    FakeDriveRig fourChannel(model);
    CddbDiscId id;
    EXPECT_FALSE(fourChannel.manager.GetDiscId(0, &id));
    EXPECT_EQ(id.discId, 0u);

    FakeDriveRig malformed("malformed-toc.json");
    EXPECT_FALSE(malformed.manager.GetDiscId(0, &id));
    EXPECT_EQ(id.trackCount, 0);
    EXPECT_EQ(malformed.manager.GetLastError(0), "corrupt at offset 2: track numbers 5 to 2 are not within 1 to 99");
}

TEST(DiscReadingCommandsTest, AnAudioDiscWithoutIsrcsStopsAfterThreeIsrcReads)
{
    FakeDriveRig rig("audio-no-isrc.json");
    // Drops anything logged while the rig was set up; the count below then covers ReadCdToc alone.
    rig.drive->ClearLog();
    ASSERT_TRUE(rig.manager.ReadCdToc(0));
    int isrcReads = 0;
    // Byte 3 of READ SUB-CHANNEL names the data format asked for, which tells ISRC reads from the
    // other uses of the command.
    for (const scsi::FakeCommandRecord& record : rig.drive->Log())
        isrcReads += record.cdb[0] == OP_READ_SUB_CHANNEL && record.cdb[3] == SUB_CHANNEL_ISRC;
    // The disc has four tracks, so three reads mean the search was given up.
    // audio-isrc-from-3.json has its first code on track 3, so stopping sooner would lose its
    // codes.
    EXPECT_EQ(isrcReads, 3);
    EXPECT_TRUE(rig.manager.GetDrive(0)->isrcList.empty());
}

TEST(DiscReadingCommandsTest, DiscInformationGoesAsATenByteBlockAndNoRezeroIsSent)
{
    FakeDriveRig rig("cd-xa.json");
    std::string label;
    ASSERT_TRUE(rig.manager.ReadDisc(0, &label));
    rig.manager.ReadCDText(0);
    // The log is not cleared here, so commands from setting up the rig are held to the same rules.
    for (const scsi::FakeCommandRecord& record : rig.drive->Log()) {
        EXPECT_NE(record.cdb[0], 0x01) << "REZERO UNIT sent";
        if (record.cdb[0] == OP_READ_DISC_INFORMATION) {
            EXPECT_EQ(record.cdb.size(), 10u);
            EXPECT_EQ(record.status, scsi::STATUS_GOOD);
        }
    }
    // The XA kind comes from the disc information's disc type alone.
    EXPECT_EQ(rig.manager.GetDrive(0)->discKind, DISC_CD_XA);
}

TEST(CdTextTest, PacksOfTheDiscAndNoneWhenThereAreNone)
{
    FakeDriveRig withText("audio-one-track.json");
    const std::vector<CdTextPack> packs = withText.manager.ReadCDText(0);
    ASSERT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs[0][0], 0x80);
    // A pack is 18 bytes: four of header, twelve of text and two of checksum, so the text starts
    // at byte 4.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&packs[1][4]), 10), "First Song");
    EXPECT_EQ(packs[2][0], 0x81);

    FakeDriveRig emptyText("audio-no-isrc.json"); // answers with a data length of 2
    EXPECT_TRUE(emptyText.manager.ReadCDText(0).empty());
    FakeDriveRig noText("data.json");             // refuses format 5
    EXPECT_TRUE(noText.manager.ReadCDText(0).empty());
    EXPECT_TRUE(noText.manager.ReadCDText(-1).empty());
}

TEST(CdTextTest, PacksAreBoundedByTheBytesReturnedAndTheCap)
{
    // A 4-byte header, one whole pack of 18 bytes and 7 bytes of a second one. Whatever length the
    // header claims, only the whole pack may come out.
    std::vector<uint8_t> answer(4 + 18 + 7, 0x80);
    answer[0] = 0xFF; // claims 65535 bytes
    answer[1] = 0xFF;
    EXPECT_EQ(ParseCdTextPacks(answer.data(), answer.size()).size(), 1u);
    EXPECT_EQ(CdTextAnswerLength(answer.data(), 4), MAX_CD_TEXT_ANSWER);
    // The length field does not count its own two bytes, so 2 covers just the rest of the header
    // and leaves nothing for packs.
    const uint8_t noPacks[4] = {0x00, 0x02, 0, 0};
    EXPECT_EQ(CdTextAnswerLength(noPacks, 4), 0u);
    // A type below 0x80 is raised to 0x80, while 0x8F stays as it is. Further down, 0x86 belongs
    // to neither the text nor the binary group.
    EXPECT_EQ(NormalizeCDTextPackType(0x7F), 0x80);
    EXPECT_EQ(NormalizeCDTextPackType(0x8F), 0x8F);
    EXPECT_TRUE(IsCDTextBinaryPack(0x88));
    EXPECT_FALSE(IsCDTextTextPack(0x86));
    EXPECT_FALSE(IsCDTextBinaryPack(0x86));
    EXPECT_TRUE(IsCDTextTextPack(0x8E));
}

struct TocCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
};

TEST(TocParserTest, HeaderLengthsAndAddressesAreChecked)
{
    // A valid two-track table: header, two tracks, the lead-out.
    const std::vector<uint8_t> good = {0x00, 0x1A, 0x01, 0x02,
                                       0, 0x10, 1, 0, 0, 0, 2, 0,
                                       0, 0x10, 2, 0, 0, 5, 0, 0,
                                       0, 0x10, 0xAA, 0, 0, 10, 0, 0};
    // Changes a single byte of a copy, so such a case breaks one rule. Byte 1 is the low half of
    // the data length: 0x1A is 26, the 28 bytes less the length field; 0x12 is 18, which holds two
    // descriptors where two tracks and the lead-out need three. Bytes 10 and 11 are the seconds
    // and frames of track 1, valid up to 59 and 74.
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const std::vector<TocCase> cases = {
        {"valid", good, true},
        {"first track 0", with(2, 0), false},
        {"last track 100", with(3, 100), false},
        {"first after last", with(2, 3), false},
        {"data length too small", with(1, 0x12), false},
        {"cut answer", std::vector<uint8_t>(good.begin(), good.end() - 1), false},
        {"seconds 60", with(10, 60), false},
        {"frames 75", with(11, 75), false},
        {"no header", std::vector<uint8_t>(good.begin(), good.begin() + 3), false},
    };
    for (const TocCase& c : cases) {
        SCOPED_TRACE(c.what);
        Toc toc;
        Error error;
        EXPECT_EQ(ParseToc(c.bytes.data(), c.bytes.size(), &toc, &error), c.ok) << error.describe();
        // A refused table leaves toc empty rather than half filled, and the lead-out (0xAA) is not
        // counted as a track.
        EXPECT_EQ(toc.trackCount(), c.ok ? 2u : 0u);
    }
}

TEST(SubChannelCodeTest, CodesAreCheckedBeforeUse)
{
    // Byte 8 carries the valid flag in its top bit and the code starts at byte 9, for catalogue
    // numbers and ISRCs alike.
    auto answer = [](uint8_t valid, const std::string& code) {
        std::vector<uint8_t> bytes(SUB_CHANNEL_ANSWER_SIZE, 0);
        bytes[8] = valid;
        std::copy(code.begin(), code.end(), bytes.begin() + 9);
        return bytes;
    };
    struct Case {
        uint8_t valid;
        std::string code;
        std::string mcn;
        std::string isrc;
    };
    // A catalogue number needs 13 digits that are not all zero, so a 12-character ISRC must yield
    // none. Lower-case letters or a letter among the closing digits spoil an ISRC, and without the
    // valid flag both parsers give an empty string.
    const std::vector<Case> cases = {
        {0x80, "4006381333931", "4006381333931", ""},
        {0x00, "4006381333931", "", ""},
        {0x80, "0000000000000", "", ""},
        {0x80, "40063813339X1", "", ""},
        {0x80, "GBAYE0601498", "", "GBAYE0601498"},
        {0x80, "gbaye0601498", "", ""},
        {0x80, "GBAYE06014X8", "", ""},
        {0x00, "GBAYE0601498", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<uint8_t> bytes = answer(c.valid, c.code);
        EXPECT_EQ(ParseMediaCatalogNumber(bytes.data(), bytes.size()), c.mcn);
        if (c.code.size() == 12) {
            EXPECT_EQ(ParseIsrc(bytes.data(), bytes.size()), c.isrc);
        }
    }
    // The code occupies bytes 9 to 21, so an answer cut to 20 bytes ends inside it and must be
    // refused, not read past its end.
    const std::vector<uint8_t> cut = answer(0x80, "4006381333931");
    EXPECT_EQ(ParseMediaCatalogNumber(cut.data(), 20), "");
}

} // namespace
} // namespace orbica::drives::test
