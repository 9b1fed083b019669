// The fake drive answers as a real one would: allocation lengths, sense
// codes, block lengths, medium changes and the two prevent states.
#include "platform/scsi/FakeDriveTransport.h"
#include "platform/scsi/MmcOpcodes.h"

#include <gtest/gtest.h>

namespace orbica::scsi {
namespace {

using namespace mmc;

DiscModel AudioDisc()
{
    DiscModel model;
    model.vendor = "VENDOR";
    model.toc = {{1, 0, 0, 2, 0}, {2, 0, 5, 0, 0}};
    model.leadout = {0xAA, 0, 10, 0, 0};
    return model;
}

ScsiCommand Block(std::initializer_list<uint8_t> bytes, uint8_t* data = nullptr, uint32_t length = 0)
{
    ScsiCommand command;
    std::copy(bytes.begin(), bytes.end(), command.cdb.begin());
    command.cdbLength = static_cast<uint8_t>(bytes.size());
    command.data = data;
    command.transferLength = length;
    return command;
}

TEST(FakeDriveTest, AnswersAreCutToTheAllocationLengthButTellTheirWholeLength)
{
    FakeDriveTransport drive(AudioDisc());
    uint8_t data[64] = {};
    ScsiCommand header = Block({OP_READ_TOC, 0x02, 0, 0, 0, 0, 0, 0, 4, 0}, data, sizeof data);
    ScsiResult result = drive.Execute(header);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.transferred, 4u);
    EXPECT_EQ(ReadBE16(data), 2 + 3 * 8); // two tracks and the lead-out
    EXPECT_EQ(data[2], 1);
    EXPECT_EQ(data[3], 2);

    ScsiCommand whole = Block({OP_READ_TOC, 0x02, 0, 0, 0, 0, 0, 0, 64, 0}, data, 16); // transfer smaller still
    result = drive.Execute(whole);
    EXPECT_EQ(result.transferred, 16u);
    EXPECT_EQ(data[4 + 8 + 5], 0); // never written past the transfer length
}

struct SenseCase {
    const char* what;
    DiscModel model;
    ScsiCommand command;
    uint8_t key, asc, ascq;
};

TEST(FakeDriveTest, RefusalsCarryTheSenseOfARealDrive)
{
    DiscModel empty = AudioDisc();
    empty.tray = TrayState::Empty;
    DiscModel open = AudioDisc();
    open.tray = TrayState::Open;
    DiscModel changed = AudioDisc();
    changed.mediaChanged = true;
    uint8_t data[64];
    const std::vector<SenseCase> cases = {
        {"no medium", empty, Block({OP_TEST_UNIT_READY, 0, 0, 0, 0, 0}), SENSE_NOT_READY, 0x3A, 0x01},
        {"tray open", open, Block({OP_TEST_UNIT_READY, 0, 0, 0, 0, 0}), SENSE_NOT_READY, 0x3A, 0x02},
        {"unknown operation code", AudioDisc(), Block({0x01, 0, 0, 0, 0, 0}), SENSE_ILLEGAL_REQUEST, 0x20, 0},
        {"10-byte command as 12 bytes", AudioDisc(),
         Block({OP_READ_DISC_INFORMATION, 0, 0, 0, 0, 0, 0, 0, 34, 0, 0, 0}, data, 34), SENSE_ILLEGAL_REQUEST, 0x24, 0},
        {"DVD structure of a CD", AudioDisc(),
         Block({OP_READ_DVD_STRUCTURE, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0}, data, 64), SENSE_ILLEGAL_REQUEST, 0x30, 0x02},
        {"medium changed", changed, Block({OP_TEST_UNIT_READY, 0, 0, 0, 0, 0}), SENSE_UNIT_ATTENTION, 0x28, 0},
    };
    for (const SenseCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDriveTransport drive(c.model);
        ScsiCommand command = c.command;
        const ScsiResult result = drive.Execute(command);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.checkCondition());
        EXPECT_EQ(result.sense.key, c.key);
        EXPECT_EQ(result.sense.asc, c.asc);
        EXPECT_EQ(result.sense.ascq, c.ascq);
        ASSERT_EQ(drive.Log().size(), 1u);
        EXPECT_EQ(drive.Log()[0].sense.asc, c.asc);
    }
}

TEST(FakeDriveTest, AMediumChangeIsReportedOnceAndTheRetryHelperHidesIt)
{
    DiscModel model = AudioDisc();
    model.mediaChanged = true;
    FakeDriveTransport drive(model);
    ScsiCommand ready = Block({OP_TEST_UNIT_READY, 0, 0, 0, 0, 0});
    bool changed = false;
    EXPECT_TRUE(ExecuteRetryingUnitAttention(drive, ready, &changed).ok);
    EXPECT_TRUE(changed);
    EXPECT_EQ(drive.Log().size(), 2u);
    changed = false;
    EXPECT_TRUE(ExecuteRetryingUnitAttention(drive, ready, &changed).ok);
    EXPECT_FALSE(changed);
}

TEST(FakeDriveTest, PersistentPreventOutlivesAPlainUnlock)
{
    FakeDriveTransport drive(AudioDisc());
    ScsiCommand persistent = Block({OP_PREVENT_ALLOW, 0, 0, 0, 0x03, 0});
    ScsiCommand unlock = Block({OP_PREVENT_ALLOW, 0, 0, 0, 0x00, 0});
    ScsiCommand clearPersistent = Block({OP_PREVENT_ALLOW, 0, 0, 0, 0x02, 0});
    ScsiCommand eject = Block({OP_START_STOP_UNIT, 1, 0, 0, 0x02, 0});
    drive.Execute(persistent);
    drive.Execute(unlock);
    EXPECT_TRUE(drive.TrayLocked());
    EXPECT_TRUE(drive.Execute(eject).senseIs(SENSE_ILLEGAL_REQUEST, 0x53));
    drive.Execute(clearPersistent);
    EXPECT_FALSE(drive.TrayLocked());
    EXPECT_TRUE(drive.Execute(eject).ok);
    EXPECT_TRUE(drive.TrayOpen());
}

TEST(FakeDriveTest, InjectedFaultsStrikeTheNthCommand)
{
    FakeDriveTransport drive(AudioDisc());
    ScsiCommand ready = Block({OP_TEST_UNIT_READY, 0, 0, 0, 0, 0});
    drive.InjectFault(FakeFault::Timeout, 2);
    EXPECT_TRUE(drive.Execute(ready).ok);
    const ScsiResult timedOut = drive.Execute(ready);
    EXPECT_FALSE(timedOut.ok);
    EXPECT_TRUE(timedOut.timedOut);
    EXPECT_TRUE(drive.Execute(ready).ok);
    drive.InjectFault(FakeFault::NoMedium, 1);
    EXPECT_TRUE(drive.Execute(ready).senseIs(SENSE_NOT_READY, 0x3A));
    EXPECT_TRUE(drive.Execute(ready).senseIs(SENSE_NOT_READY, 0x3A));
    const std::vector<FakeCommandRecord> log = drive.Log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_TRUE(log[1].faulted);
    EXPECT_FALSE(log[3].faulted);
}

TEST(DiscModelTest, BadModelsAreRefusedWithTheKeyAtFault)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[1, 2]", "must be an object"},
        {"{\"toc\": [[1, 0, 0, 2]]}", "toc entry"},
        {"{\"toc\": [[1, 0, 0, 2, 300]]}", "toc frames"},
        {"{\"tray\": \"ajar\"}", "tray"},
        {"{\"cdtext\": \"8\"}", "cdtext"},
        {"{\"inquiry\": {\"vendor\": 5}}", "vendor"},
        {"{\"pfi\": {\"end\": -1}}", "end"},
        {"{", "not valid JSON"},
    };
    for (const auto& [json, message] : cases) {
        SCOPED_TRACE(json);
        DiscModel model;
        Error error;
        EXPECT_FALSE(ParseDiscModel(json, &model, &error));
        EXPECT_NE(error.message.find(message), std::string::npos) << error.message;
    }
}

TEST(SenseDataTest, FixedAndDescriptorFormats)
{
    uint8_t fixed[18] = {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0x01};
    SenseData sense = ParseSenseData(fixed, sizeof fixed);
    EXPECT_TRUE(sense.valid);
    EXPECT_EQ(DescribeSense(sense), "02/3A/01 (medium not present)");
    const uint8_t descriptor[8] = {0x72, 0x06, 0x28, 0x00};
    sense = ParseSenseData(descriptor, sizeof descriptor);
    EXPECT_EQ(sense.key, SENSE_UNIT_ATTENTION);
    EXPECT_EQ(sense.asc, 0x28);
    EXPECT_FALSE(ParseSenseData(fixed, 13).valid);
    EXPECT_FALSE(ParseSenseData(descriptor, 0).valid);
}

} // namespace
} // namespace orbica::scsi
