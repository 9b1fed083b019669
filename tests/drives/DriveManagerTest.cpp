// The drive manager: names and filters, enumeration from a sysfs tree, trays
// and locks, and fault injection during a disc scan.
#include "DriveTestSupport.h"

#include "drives/InquiryName.h"
#include "drives/MmcCommands.h"
#include "drives/TrayLock.h"
#include "platform/scsi/SgIoTransport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbica::drives::test {
namespace {

namespace fs = std::filesystem;

// Widths come into play in the third case, where the vendor is cut to 8 characters and the product
// to 16, so ABCDEFGHIJ becomes ABCDEFGH.
TEST(InquiryNameTest, BuildsTheDisplayName)
{
    EXPECT_EQ(BuildInquiryName("VENDOR  ", "CD-RW UNIT 52X  ", "1.0 "), "VENDOR CD-RW UNIT 52X V1.0");
    // A blank revision drops the whole suffix, its V included, and leaves no blank at the end of
    // the name.
    EXPECT_EQ(BuildInquiryName("VENDOR  ", "DVD-ROM         ", "    "), "VENDOR DVD-ROM");
    EXPECT_EQ(BuildInquiryName("ABCDEFGHIJ", "PRODUCTNAMEISLONGER", "12345"), "ABCDEFGH PRODUCTNAMEISLON V12");
    // The view is given its length of 5 because a plain literal would end at the zero byte. The
    // name has to stop at that byte, so the vendor comes out as AB.
    EXPECT_EQ(BuildInquiryName(std::string_view("AB\0CD", 5), "X", ""), "AB X");
}

// One row of the filter table: the identity the drive reports, whether the audio bit is set, and
// whether the manager should keep the drive.
struct FilterCase {
    const char* vendor;
    const char* product;
    bool capabilities; // the capability page has the audio bits
    bool listed;
};

// The rig's constructor already calls AddDrive, so the drive count right after construction is the
// filter's verdict. Each row gets its own rig, which keeps the count at 0 or 1.
TEST(DriveFilterTest, VirtualDrivesAreHiddenAndKnownVendorsSkipTheCapabilityTest)
{
    const std::vector<FilterCase> cases = {
        {"Vapor", "Drive", true, false},          // emulated, any case
        {"ACME", "vapordisc", true, false},
        {"HP", "DVD Writer", false, true},        // "HP " with its blank
        {"ACME", "DVD HP", false, false},         // HP at the very end does not count
        {"ACME", "DVD", true, true},
        {"ACME", "DVD", false, false},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(std::string(c.vendor) + " " + c.product);
        scsi::DiscModel model;
        model.vendor = c.vendor;
        model.product = c.product;
        model.revision = "    ";
        // Only this byte separates the last two rows: ACME DVD is listed with 0x01 and refused
        // with 0x00. The HP row is listed even with 0x00.
        model.capabilityByte7 = c.capabilities ? 0x01 : 0x00;
        FakeDriveRig rig(model);
        EXPECT_EQ(rig.manager.GetDriveCount(), c.listed ? 1 : 0);
    }
    scsi::DiscModel noPage;
    noPage.vendor = "ACME";
    noPage.capabilityPage = false; // both MODE SENSE forms refused
    FakeDriveRig rig(noPage);
    EXPECT_EQ(rig.manager.GetDriveCount(), 0);
    // The refused 10-byte form is sent exactly once, so a drive that rejects it isn't asked the
    // same thing again.
    EXPECT_EQ(rig.Count(OP_MODE_SENSE_10), 1);
}

// The rig holds a single drive at index 0, so -1, 1, 3 and 5 all miss. A miss gives the empty
// value of the return type: 0, an empty string, null or false.
TEST(DriveManagerTest, IndexesOutOfRangeAnswerNothing)
{
    FakeDriveRig rig("data.json");
    EXPECT_EQ(rig.manager.IsTrayOpen(-1), 0);
    EXPECT_EQ(rig.manager.GetDriveDevice(1), "");
    EXPECT_EQ(rig.manager.GetDrive(1), nullptr);
    EXPECT_EQ(rig.manager.ReadDiscInfo(5), nullptr);
    EXPECT_FALSE(rig.manager.ReadDisc(-1, nullptr));
    EXPECT_EQ(rig.manager.ToggleTray(3), 0);
    // The search goes by device name, and "fake" is the name the rig gives its transport. Index 0
    // is a valid hit, so a miss has to be -1.
    EXPECT_EQ(rig.manager.FindDrive("fake"), 0);
    EXPECT_EQ(rig.manager.FindDrive("other"), -1);
}

// A sysfs tree with the given block devices: name -> SCSI type.
struct SysTree {
    // The process id and the test name keep parallel runs apart. Two trees in the same test get
    // the same folder, so an empty one must be enumerated before the next is filled.
    fs::path root = fs::temp_directory_path() / ("orbica-sys-" + std::to_string(getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    SysTree() { fs::create_directories(root / "class/block"); }
    ~SysTree() { fs::remove_all(root); }
    // A null type leaves the type file out altogether, as the floppy entries need. Vendor and
    // model are written for every device, padded and ended by a newline as raw attribute text.
    void Add(const std::string& name, const char* type)
    {
        fs::create_directories(root / "class/block" / name / "device");
        if (type)
            std::ofstream(root / "class/block" / name / "device/type") << type << "\n";
        std::ofstream(root / "class/block" / name / "device/vendor") << "SYSVEND \n";
        std::ofstream(root / "class/block" / name / "device/model") << "SYSMODEL\n";
    }
};

// Of the six nodes only sr0 and sr1 become drives. The sr2 entry shows that the name is not
// enough: type 5 is the SCSI code for a CD/DVD unit, and sr2 reports 0.
TEST(DriveEnumerationTest, FindsOpticalUnitsAndFloppiesAndAnEmptyMachineHasNoDrives)
{
    SysTree empty;
    CCDDriveManager none;
    // The root must be set before EnumerateDrives, so that the search runs over the temporary
    // tree.
    none.SetSysRoot(empty.root);
    // Finding nothing counts as success; the result alone doesn't tell whether there are drives.
    EXPECT_TRUE(none.EnumerateDrives());
    EXPECT_EQ(none.GetDriveCount(), 0);

    SysTree tree;
    // Added in reverse on purpose: sr0 must still get index 0 below, so the order of creation
    // doesn't decide the numbering.
    tree.Add("sr1", "5");
    tree.Add("sr0", "5");
    tree.Add("sr2", "0");   // not a CD/DVD unit
    tree.Add("sda", "0");
    tree.Add("fd0", nullptr);
    tree.Add("fd1", nullptr);
    CCDDriveManager manager;
    manager.SetSysRoot(tree.root);
    // The factory is handed the device path of each unit and returns a fake under that name, so no
    // real device node is opened and GetDriveDevice can be checked against the path.
    manager.SetTransportFactory([](const std::string& device) {
        return std::make_unique<scsi::FakeDriveTransport>(LoadModel("data.json"), device);
    });
    EXPECT_TRUE(manager.EnumerateDrives());
    ASSERT_EQ(manager.GetDriveCount(), 2);
    EXPECT_EQ(manager.GetDriveDevice(0), "/dev/sr0");
    EXPECT_EQ(manager.GetDriveDevice(1), "/dev/sr1");
    EXPECT_EQ(manager.GetDrive(0)->name, "VENDOR CD-RW UNIT 52X V1.0");
    EXPECT_EQ(manager.GetDrive(0)->eventStatus, 1);
    // Floppies stay out of the drive count but are still remembered by path.
    EXPECT_TRUE(manager.IsFloppyDrive("/dev/fd1"));
    EXPECT_FALSE(manager.IsFloppyDrive("/dev/sr0"));
}

TEST(DriveEnumerationTest, ADriveWithoutRightsIsListedWithAMessageNamingDeviceAndGroup)
{
    SysTree tree;
    tree.Add("sr0", "5");
    CCDDriveManager manager;
    manager.SetSysRoot(tree.root);
    // A transport whose device cannot be opened for lack of rights.
    struct NoRights : scsi::ScsiTransport {
        // Every command fails in the same way, the first identification included, so the manager
        // never gets a name from the drive itself.
        scsi::ScsiResult Execute(scsi::ScsiCommand&) override
        {
            scsi::ScsiResult result;
            result.error = Error(ErrorCode::AccessDenied, "/dev/sr0: permission denied (...)");
            return result;
        }
        std::string DeviceName() const override { return "/dev/sr0"; }
    };
    manager.SetTransportFactory([](const std::string&) { return std::make_unique<NoRights>(); });
    manager.EnumerateDrives();
    ASSERT_EQ(manager.GetDriveCount(), 1);
    // With no answer from the drive, the name is put together from the sysfs vendor and model
    // files, with their padding and newlines removed.
    EXPECT_EQ(manager.GetDrive(0)->name, "SYSVEND SYSMODEL");
    EXPECT_EQ(manager.GetDrive(0)->accessError, "/dev/sr0: permission denied (...)");

    // The message itself names the group that has read-write access.
    const fs::path device = tree.root / "sr0-node";
    // The temporary stream closes at the end of this statement, so the file exists when its mode
    // is changed. Mode 0660 grants the group read and write, which is what makes the message name
    // a group.
    std::ofstream(device) << "";
    ::chmod(device.c_str(), 0660);
    // The description is asked for directly, so no open has to fail first and the test gives the
    // same result under an account that could open the file.
    const std::string message = scsi::SgIoTransport::DescribeAccessDenied(device);
    EXPECT_NE(message.find(device.string() + ": permission denied"), std::string::npos) << message;
    EXPECT_NE(message.find("the group '"), std::string::npos) << message;
}

// Without event status the manager can only go by the state it stored. It starts at closed (0)
// while the real tray is open, so the first toggle ejects and stores 1, and the second sees 1 and
// loads.
TEST(TrayTest, ToggleWithoutEventStatusLoadsAHandOpenedTrayOnlyOnTheSecondCall)
{
    scsi::DiscModel model = LoadModel("data.json");
    // The model must be changed before the rig is built, because the manager records the event
    // status while the drive is being added.
    model.eventStatus = false;
    model.tray = scsi::TrayState::Open; // opened by hand
    FakeDriveRig rig(model);
    EXPECT_EQ(rig.manager.GetDrive(0)->eventStatus, 0);
    EXPECT_EQ(rig.manager.PollTrayState(0), 0); // the stored state, not the drive's
    EXPECT_EQ(rig.manager.ToggleTray(0), 1);    // "ejects" an open tray
    EXPECT_TRUE(rig.drive->TrayOpen());
    EXPECT_EQ(rig.manager.ToggleTray(0), 0);    // loads it
    EXPECT_FALSE(rig.drive->TrayOpen());
}

// Here the drive does report its tray, so each poll follows the start/stop command before it: 1
// after the eject, 0 after the load.
TEST(TrayTest, PollReadsTheTrayAndTheLockHoldsUntilTheUnlockClearsIt)
{
    FakeDriveRig rig("data.json");
    ASSERT_TRUE(rig.manager.StartStopUnit(true, 0));
    EXPECT_EQ(rig.manager.PollTrayState(0), 1);
    ASSERT_TRUE(rig.manager.StartStopUnit(false, 0));
    EXPECT_EQ(rig.manager.PollTrayState(0), 0);
    {
        // The inner block sets the lifetime of the lock: its destructor releases the tray at the
        // closing brace, before the checks that follow.
        TrayLock lock(rig.manager, 0);
        ASSERT_TRUE(lock.locked());
        EXPECT_TRUE(rig.drive->TrayLocked());
        EXPECT_FALSE(rig.manager.StartStopUnit(true, 0)); // removal prevented
        EXPECT_FALSE(rig.drive->TrayOpen());
    }
    EXPECT_FALSE(rig.drive->TrayLocked());
    EXPECT_TRUE(rig.manager.StartStopUnit(true, 0));
}

TEST(TrayTest, AMediaChangeIsRetriedOnceAndThenReadsTheNewDisc)
{
    scsi::DiscModel model = LoadModel("audio-one-track.json");
    model.mediaChanged = true;
    FakeDriveRig rig(model);
    std::string label;
    // AddDrive's capability test met the first UNIT ATTENTION and was
    // retried; loading the tray again makes the next command meet another.
    ASSERT_TRUE(rig.manager.StartStopUnit(true, 0));
    ASSERT_TRUE(rig.manager.StartStopUnit(false, 0));
    // Dropping the earlier commands makes log[0] the first command that ReadDisc itself sends.
    rig.drive->ClearLog();
    EXPECT_TRUE(rig.manager.ReadDisc(0, &label));
    const std::vector<scsi::FakeCommandRecord> log = rig.drive->Log();
    // This has to be an ASSERT, since the lines below index the first two records.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].cdb[0], OP_TEST_UNIT_READY);
    // The first TEST UNIT READY reports the media change, and the same command sent again
    // succeeds. Without that retry ReadDisc would take a newly loaded disc for an unreadable one.
    EXPECT_EQ(log[0].sense.key, scsi::SENSE_UNIT_ATTENTION);
    EXPECT_EQ(log[1].cdb[0], OP_TEST_UNIT_READY);
    EXPECT_EQ(log[1].status, scsi::STATUS_GOOD);
    EXPECT_EQ(rig.manager.GetDrive(0)->discKind, DISC_AUDIO_CD);
}

// What the add-disc scan does with a drive while its tray is locked.
void ScanDisc(CCDDriveManager& manager)
{
    // The lock is taken before any read and is a local object, so its destructor runs both on a
    // normal return and when the throw below unwinds the function.
    TrayLock lock(manager, 0);
    std::string label;
    if (!manager.ReadDisc(0, &label))
        throw std::runtime_error("no disc"); // the scan gives up by throwing
    // The results of these two calls are ignored: once the disc has been read, a fault here
    // doesn't stop the scan.
    manager.ReadCDText(0);
    CddbDiscId id;
    manager.GetDiscId(0, &id);
}

// A scan without faults first counts the commands. Then every fault is placed at every position
// from 1 to that count, each time on a new rig, so a scan of 20 commands would give 3 x 20 = 60
// runs.
TEST(FaultInjectionTest, EveryFaultAtEveryCommandEndsWithTheTrayUnlocked)
{
    FakeDriveRig probe("audio-isrc-from-3.json");
    probe.drive->ClearLog();
    ScanDisc(probe.manager);
    const int commands = static_cast<int>(probe.drive->Log().size());
    // Guards the loops below: with a scan that sent hardly any commands they would pass while
    // testing next to nothing.
    ASSERT_GT(commands, 10);

    for (scsi::FakeFault fault : {scsi::FakeFault::IoError, scsi::FakeFault::Timeout, scsi::FakeFault::NoMedium}) {
        for (int at = 1; at <= commands; ++at) {
            SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at command " + std::to_string(at));
            FakeDriveRig rig("audio-isrc-from-3.json");
            // Cleared as in the probe, so the log examined below holds only the scan's own
            // commands and not those sent while adding the drive.
            rig.drive->ClearLog();
            rig.drive->InjectFault(fault, at);
            // Whether the scan throws depends on where the fault lands. Both outcomes are
            // accepted, because only the state of the tray afterwards matters.
            try {
                ScanDisc(rig.manager);
            } catch (const std::runtime_error&) {
            }
            EXPECT_FALSE(rig.drive->TrayLocked());
            // The log proves it: every lock is followed by an unlock that the drive took.
            int locks = 0;
            // Starts as true so that a run whose lock command was itself hit by the fault passes:
            // no lock was taken, so none has to be released.
            bool unlockedLast = true;
            for (const scsi::FakeCommandRecord& record : rig.drive->Log()) {
                // A faulted record is skipped because the drive didn't act on it. If the fault
                // hits the unlock, a later unlock must therefore have got through for the check
                // after the loop to hold.
                if (record.cdb[0] != OP_PREVENT_ALLOW || record.faulted)
                    continue;
                // Bit 1 of byte 4 asks for a persistent prevent, a separate state that the plain
                // unlock used here is not meant to clear.
                EXPECT_NE(record.cdb[4] & 0x02, 0x02) << "persistent prevent used";
                locks += record.cdb[4] == PREVENT_ALLOW_LOCK;
                unlockedLast = record.cdb[4] == PREVENT_ALLOW_UNLOCK;
            }
            EXPECT_TRUE(unlockedLast);
            // Zero is allowed for the run in which the lock itself failed; more than one would
            // mean that the scan locks again on its way.
            EXPECT_LE(locks, 1);
        }
    }
}

TEST(FaultInjectionTest, NoMediumMidScanLeavesTheDiscUnreadable)
{
    FakeDriveRig rig("audio-one-track.json");
    // Position 1 is the next command sent after this call, which is the first one of ReadDisc,
    // since the drive has already been added.
    rig.drive->InjectFault(scsi::FakeFault::NoMedium, 1);
    std::string label = "before";
    EXPECT_FALSE(rig.manager.ReadDisc(0, &label));
    // A failed read leaves the caller's string as it was instead of clearing it.
    EXPECT_EQ(label, "before");
    EXPECT_EQ(rig.manager.GetDrive(0)->readable, 0);
    // The three numbers are sense key, additional code and qualifier: not ready, medium not
    // present, tray closed.
    EXPECT_NE(rig.manager.GetLastError(0).find("02/3A/01"), std::string::npos) << rig.manager.GetLastError(0);
}

} // namespace
} // namespace orbica::drives::test

namespace orbica::drives::test {
namespace {

// Stands in for the desktop service and moves nothing. It logs each request before deciding the
// outcome, so refused requests are counted too; mounts carry a prefix that tells them from ejects.
struct StubDiscService : DesktopDiscService {
    bool works = false;
    std::vector<std::string> asked;
    bool Eject(const std::string& device, Error* error) override
    {
        asked.push_back(device);
        // On failure the error is written through without a null check, so the caller must pass a
        // real object.
        if (!works)
            *error = Error(ErrorCode::NotFound, "no udisks service");
        return works;
    }
    bool Mount(const std::string& device, std::string* mountPoint, Error* error) override
    {
        asked.push_back("mount " + device);
        if (!works) {
            *error = Error(ErrorCode::NotFound, "no udisks service");
            return false;
        }
        *mountPoint = "/media/disc";
        return true;
    }
};

// Both rounds must report success. When the service works no START STOP UNIT is sent, and the fake
// tray stays shut because the stub doesn't touch it; when the service fails, one command opens the
// tray.
TEST(EjectTest, TheDesktopEjectorComesFirstAndStartStopUnitIsTheFallback)
{
    for (bool works : {true, false}) {
        SCOPED_TRACE(works ? "ejector works" : "ejector absent");
        FakeDriveRig rig("data.json");
        auto ejector = std::make_shared<StubDiscService>();
        ejector->works = works;
        rig.manager.SetDesktopService(ejector);
        rig.drive->ClearLog();
        EXPECT_TRUE(rig.manager.EjectDisc(0));
        EXPECT_EQ(ejector->asked, std::vector<std::string>{"fake"});
        EXPECT_EQ(rig.Count(OP_START_STOP_UNIT), works ? 0 : 1);
        EXPECT_EQ(rig.drive->TrayOpen(), !works);
        // Loading never goes through the ejector.
        EXPECT_EQ(rig.manager.ToggleTray(0), 1);
        EXPECT_EQ(rig.manager.ToggleTray(0), 0);
        // Two requests in all: one from EjectDisc and one from the first toggle, which ejects. The
        // second toggle loads and adds none.
        EXPECT_EQ(ejector->asked.size(), 2u);
    }
}

TEST(MountTest, ADiscThatIsNotMountedIsMountedThroughTheDesktopService)
{
    for (bool works : {true, false}) {
        SCOPED_TRACE(works ? "service works" : "service absent");
        FakeDriveRig rig("data.json");
        auto service = std::make_shared<StubDiscService>();
        service->works = works;
        rig.manager.SetDesktopService(service);
        // Filled beforehand to show that a failed mount clears the output, unlike the label of a
        // failed ReadDisc.
        std::string mountPoint = "stale";
        EXPECT_EQ(rig.manager.MountDisc(0, &mountPoint), works);
        EXPECT_EQ(mountPoint, works ? "/media/disc" : "");
        // The drive's record must agree with what the caller got, so after a failure it is empty
        // as well.
        EXPECT_EQ(rig.manager.GetDrive(0)->mountPoint, mountPoint);
        if (!works) {
            EXPECT_EQ(rig.manager.GetLastError(0), "no udisks service");
        }
    }
    // This rig has no desktop service set, so the error is the manager's own message and not one
    // passed on from a service.
    FakeDriveRig alone("data.json");
    std::string mountPoint;
    EXPECT_FALSE(alone.manager.MountDisc(0, &mountPoint));
    EXPECT_EQ(alone.manager.GetLastError(0), "fake is not mounted");
}

} // namespace
} // namespace orbica::drives::test
