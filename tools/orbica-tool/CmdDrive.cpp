// orbica-tool drive: the drive manager and disc reading from the command line.
//
//   drive list                                    the machine's drives (none: no output)
//   drive [SOURCE] [--record DUMP] [--log] info|toc|cdtext|discid|lock|unlock|eject|load
//     SOURCE: --fake DISC.json (a disc model), --replay DUMP (a command dump)
//             or --device /dev/srN (default: the first drive found)
//     --record DUMP  writes every command and answer as a dump to replay later
//     --log          prints the fake drive's command log to standard error
//
// Prints one field a line ("name=value"). A failed command exits 1 with a
// message naming the drive.
#include "drives/CCDDriveManager.h"
#include "drives/TocParser.h"
#include "drives/TrayLock.h"
#include "platform/scsi/FakeDriveTransport.h"
#include "platform/scsi/RecordingTransport.h"
#include "platform/scsi/ReplayTransport.h"
#include "platform/scsi/SgIoTransport.h"
#include "tools/orbica-tool/ToolCommand.h"

#include <cstdio>
#include <unistd.h>

namespace {

using namespace orbica;
using namespace orbica::drives;
using orbica::tool::Arguments;
using orbica::tool::Fail;

constexpr const char* USAGE =
    "drive list | drive [--fake DISC.json | --replay DUMP | --device /dev/srN] [--record DUMP] [--log] "
    "info|toc|cdtext|discid|lock|unlock|eject|load";

const char* DiscKindName(uint8_t kind)
{
    switch (kind) {
    case DISC_AUDIO_CD: return "audio CD";
    case DISC_DATA_CD: return "data CD";
    case DISC_CD_EXTRA: return "CD-Extra";
    case DISC_CD_I: return "CD-i";
    case DISC_CD_XA: return "CD-ROM XA or mixed";
    case DISC_DVD_ROM: return "DVD-ROM";
    case DISC_DVD_RAM: return "DVD-RAM";
    case DISC_DVD_R: return "DVD-R";
    case DISC_DVD_RW: return "DVD-RW";
    case DISC_DVD_BOOK_4: return "DVD book type 4";
    default: return "unknown";
    }
}

void PrintDriveHeader(const CDDriveInfo& info)
{
    std::printf("device=%s\nname=%s\n", info.device.c_str(), info.name.c_str());
}

int RunList()
{
    CCDDriveManager manager;
    manager.EnumerateDrives();
    for (int i = 0; i < manager.GetDriveCount(); ++i) {
        const CDDriveInfo& info = *manager.GetDrive(i);
        PrintDriveHeader(info);
        std::printf("event_status=%d\n", info.eventStatus);
        if (!info.mountPoint.empty())
            std::printf("mount=%s\n", info.mountPoint.c_str());
        if (!info.accessError.empty())
            std::printf("access=%s\n", info.accessError.c_str());
    }
    return 0;
}

int Failed(CCDDriveManager& manager, const std::string& what)
{
    const std::string detail = manager.GetLastError(0);
    return Fail(manager.GetDriveDevice(0) + ": " + what + (detail.empty() ? "" : ": " + detail));
}

int PrintInfo(CCDDriveManager& manager)
{
    std::string label;
    const bool readable = manager.ReadDisc(0, &label);
    const CDDriveInfo& info = *manager.GetDrive(0);
    PrintDriveHeader(info);
    std::printf("event_status=%d\ntray_open=%d\nreadable=%d\n", info.eventStatus, manager.PollTrayState(0), readable);
    if (!readable)
        return 0;
    std::printf("label=%s\nkind=%d %s\ndvd=%u\n", label.c_str(), info.discKind, DiscKindName(info.discKind), info.dvd);
    if (info.dvd) {
        std::printf("book_type=%d\nfirst_sector=%u\nlast_sector=%u\n", info.bookType, info.dvdFirstSector,
                    info.dvdLastSector);
    } else {
        std::printf("tracks=%u\nlast_audio_track=%u\nlength=%d:%d:%d\nplaying_frames=%d\n", info.trackCount,
                    info.lastAudioTrack, info.lengthMinutes, info.lengthSeconds, info.lengthFrames,
                    info.playingFrames());
        for (uint32_t t = 0; t < info.trackCount && t < MAX_TRACK_FRAMES; ++t)
            std::printf("track_frames.%u=%u\n", t + 1, info.trackFrames[t]);
        std::printf("upc=%s\n", info.upc.c_str());
        for (size_t t = 0; t < info.isrcList.size(); ++t)
            std::printf("isrc.%zu=%s\n", t + 1, info.isrcList[t].c_str());
    }
    std::printf("disc_bytes=%lld\n", static_cast<long long>(info.discBytes));
    return 0;
}

int PrintToc(CCDDriveManager& manager)
{
    Toc toc;
    if (!manager.ReadTableOfContents(0, &toc))
        return Failed(manager, "cannot read the table of contents");
    std::printf("first_track=%d\nlast_track=%d\n", toc.firstTrack, toc.lastTrack);
    for (size_t i = 0; i < toc.trackCount(); ++i) {
        const TocDescriptor& entry = toc.entries[i];
        std::printf("track.%d=start %d length %u control %d %s\n", entry.track, entry.address(),
                    FramesBetween(entry, toc.entries[i + 1]), entry.control, entry.isData() ? "data" : "audio");
    }
    std::printf("leadout=%d\n", toc.leadOut().address());
    return 0;
}

int PrintCdText(CCDDriveManager& manager)
{
    const std::vector<CdTextPack> packs = manager.ReadCDText(0);
    std::printf("packs=%zu\n", packs.size());
    for (size_t i = 0; i < packs.size(); ++i)
        std::printf("pack.%zu=%s\n", i, scsi::HexBytes(packs[i].data(), packs[i].size()).c_str());
    return 0;
}

int PrintDiscId(CCDDriveManager& manager)
{
    CddbDiscId id;
    const bool qualifies = manager.GetDiscId(0, &id);
    if (!qualifies && id.trackCount == 0)
        return Failed(manager, "cannot read the table of contents");
    std::printf("discid=%s\ntracks=%d\noffsets=%s\nseconds=%d\n", id.hex().c_str(), id.trackCount,
                id.frameOffsets.c_str(), id.discSeconds);
    return 0;
}

int RunAction(CCDDriveManager& manager, const std::string& action)
{
    if (action == "info")
        return PrintInfo(manager);
    if (action == "toc")
        return PrintToc(manager);
    if (action == "cdtext")
        return PrintCdText(manager);
    if (action == "discid")
        return PrintDiscId(manager);
    if (action == "lock" || action == "unlock") {
        // A lock lasts as long as the device stays open: the tool's lock ends
        // when it exits, which is what "lock" can show from the command line.
        if (!manager.PreventMediumRemoval(0, action == "unlock"))
            return Failed(manager, "the drive refused to " + action + " its tray");
        std::printf("locked=%d\n", action == "lock" ? 1 : 0);
        if (action == "lock")
            manager.PreventMediumRemoval(0, true);
        return 0;
    }
    if (action == "eject" || action == "load") {
        if (!(action == "eject" ? manager.EjectDisc(0) : manager.StartStopUnit(false, 0)))
            return Failed(manager, "the drive refused to " + action);
        std::printf("tray_open=%d\n", action == "eject" ? 1 : 0);
        return 0;
    }
    return orbica::tool::UsageError(USAGE);
}

int RunDriveCommand(const Arguments& args)
{
    if (args.size() == 1 && args[0] == "list")
        return RunList();
    std::string fake, replay, device, record;
    bool log = false;
    size_t at = 0;
    for (; at + 1 < args.size(); ++at) {
        if (args[at] == "--fake")
            fake = args[++at];
        else if (args[at] == "--replay")
            replay = args[++at];
        else if (args[at] == "--device")
            device = args[++at];
        else if (args[at] == "--record")
            record = args[++at];
        else if (args[at] == "--log")
            log = true;
        else
            break;
    }
    if (at + 1 != args.size() || (!fake.empty()) + (!replay.empty()) + (!device.empty()) > 1)
        return orbica::tool::UsageError(USAGE);

    CCDDriveManager manager;
    std::unique_ptr<scsi::ScsiTransport> transport;
    scsi::FakeDriveTransport* fakeDrive = nullptr;
    Error error;
    if (!fake.empty()) {
        scsi::DiscModel model;
        if (!scsi::LoadDiscModel(fake, &model, &error))
            return Fail(error.describe());
        auto drive = std::make_unique<scsi::FakeDriveTransport>(model, fake);
        fakeDrive = drive.get();
        transport = std::move(drive);
        manager.SetLabelQuery([fakeDrive](const CDDriveInfo&, std::string* label) {
            if (!fakeDrive->Model().label || !fakeDrive->Model().hasDisc() || fakeDrive->TrayOpen())
                return false;
            *label = *fakeDrive->Model().label;
            return true;
        });
    } else if (!replay.empty()) {
        std::vector<scsi::DumpExchange> exchanges;
        if (!scsi::LoadCommandDump(replay, &exchanges, &error))
            return Fail(error.describe());
        transport = std::make_unique<scsi::ReplayTransport>(std::move(exchanges), replay);
        manager.SetLabelQuery([](const CDDriveInfo&, std::string*) { return false; });
    } else {
        if (device.empty()) {
            CCDDriveManager machine;
            machine.EnumerateDrives();
            if (machine.GetDriveCount() == 0)
                return Fail("no CD or DVD drive was found");
            device = machine.GetDriveDevice(0);
        }
        int fd = -1;
        if (Error opened = scsi::SgIoTransport::OpenDevice(device, &fd))
            return Fail(opened.message);
        ::close(fd);
        transport = std::make_unique<scsi::SgIoTransport>(device);
    }
    if (!record.empty()) {
        auto recorder = std::make_unique<scsi::RecordingTransport>();
        if (!recorder->Open(std::move(transport), record, &error))
            return Fail(error.describe());
        transport = std::move(recorder);
    }
    if (manager.AddDrive(std::move(transport), false) != 0)
        return Fail("the drive could not be added");

    const int status = RunAction(manager, args[at]);
    if (log && fakeDrive) {
        for (const scsi::FakeCommandRecord& entry : fakeDrive->Log())
            std::fprintf(stderr, "%s -> %02x%s%s\n", scsi::HexBytes(entry.cdb.data(), entry.cdb.size()).c_str(),
                         entry.status, entry.sense.valid ? (" " + scsi::DescribeSense(entry.sense)).c_str() : "",
                         entry.faulted ? " (fault)" : "");
    }
    return status;
}

orbica::tool::ToolCommandRegistrar registrar("drive", USAGE, RunDriveCommand);

} // namespace
