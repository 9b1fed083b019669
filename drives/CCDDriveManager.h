// The machine's CD and DVD drives: enumeration with INQUIRY names and the
// capability test, tray state, locks, eject and load, and the disc readings
// (disc kind, table of contents, DVD book type and size, UPC, ISRC, CDDB
// disc id, CD-Text).
//
// Drives are addressed by their index in the list (0 to count - 1) or by
// their device path. Every operation on an index out of range returns 0,
// false, nullptr or does nothing. Commands never show anything: a failure
// returns to the caller, the transport's detail goes to the drive log and the
// last error of the drive.
//
// Invariants:
//  1. m_drives[i].transport is never null.
//  2. m_drives[i].lockDepth counts the successful locks not yet unlocked; the
//     transport holds its device open exactly while it is above 0.
#pragma once

#include "drives/CDDriveInfo.h"
#include "drives/CdText.h"
#include "drives/CddbDiscId.h"
#include "drives/DesktopDiscService.h"
#include "platform/scsi/ScsiTransport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orbica::drives {

class CCDDriveManager {
public:
    // Makes the transport of a found drive (the SG_IO device by default).
    using TransportFactory = std::function<std::unique_ptr<scsi::ScsiTransport>(const std::string& device)>;
    // The volume label of a drive's disc: true when a file system was found.
    using LabelQuery = std::function<bool(const CDDriveInfo& drive, std::string* label)>;

    CCDDriveManager();
    virtual ~CCDDriveManager();
    CCDDriveManager(const CCDDriveManager&) = delete;
    CCDDriveManager& operator=(const CCDDriveManager&) = delete;

    // Builds the drive list from the machine's optical drives and the floppy
    // list. A machine without drives gives an empty list and true.
    bool EnumerateDrives();
    // Adds one drive reached through transport (a fake or a replay, or a
    // device named by the user), applying the same name filters unless
    // filtered is false. Returns its index, -1 when a filter refused it.
    int AddDrive(std::unique_ptr<scsi::ScsiTransport> transport, bool filtered = true);

    void SetTransportFactory(TransportFactory factory) { m_transportFactory = std::move(factory); }
    void SetLabelQuery(LabelQuery query) { m_labelQuery = std::move(query); }
    void SetSysRoot(std::string root) { m_sysRoot = std::move(root); }
    // The desktop's disc service, tried before START STOP UNIT (none by default).
    void SetDesktopService(std::shared_ptr<DesktopDiscService> service) { m_desktop = std::move(service); }

    int GetDriveCount() const { return static_cast<int>(m_drives.size()); }
    CDDriveInfo* GetDrive(int index);
    std::string GetDriveDevice(int index) const;
    int FindDrive(const std::string& device) const;
    bool IsFloppyDrive(const std::string& device) const;
    // What the last failed command of the drive said, empty when none.
    std::string GetLastError(int index) const;
    scsi::ScsiTransport* GetTransport(int index);

    // Trays and locks.
    uint8_t IsTrayOpen(int index) const;
    uint8_t PollTrayState(int index);
    int RefreshTrayStates();
    uint8_t ToggleTray(int index);
    bool StartStopUnit(bool eject, int index);
    bool StartStopUnitByDevice(bool eject, const std::string& device);
    // Ejects through the desktop's service (which unmounts the disc first),
    // or with START STOP UNIT when there is none or it fails.
    bool EjectDisc(int index);
    // Where the drive's data disc is mounted, mounting it through the
    // desktop's service when it is not; false (with the reason as the
    // drive's last error) when it cannot be.
    bool MountDisc(int index, std::string* mountPoint);
    // allow false locks the tray, true unlocks it. Prefer TrayLock, which
    // unlocks on every path.
    bool PreventMediumRemoval(int index, bool allow);
    bool SupportsEventStatus(int index);

    // Names and capabilities.
    bool InquiryName(int index, std::string* name);
    bool CheckCapabilities(int index);

    // Disc reading.
    bool ReadDisc(int index, std::string* label);
    CDDriveInfo* ReadDiscInfo(int index);
    bool ReadDvdStructure(int index);
    bool ReadCdToc(int index);
    bool TestUnitReady(int index);
    bool ReadTocRaw(int index, uint8_t format, uint8_t* out, uint32_t length, uint32_t* returned = nullptr);
    bool ReadDiscInformation(int index, uint8_t* out, uint32_t length);
    bool ReadUpc(int index, std::string* out);
    bool ReadIsrc(int index, uint8_t track, std::string* out);
    bool ReadVolumeSector(int index);
    bool GetDiscId(int index, CddbDiscId* out);
    // The CD-Text packs, empty when the disc has none or the read failed.
    std::vector<CdTextPack> ReadCDText(int index);
    // The parsed table of contents (false when unreadable or invalid).
    bool ReadTableOfContents(int index, struct Toc* toc);

private:
    struct Drive {
        CDDriveInfo info;
        std::unique_ptr<scsi::ScsiTransport> transport;
        std::string lastError;
        int lockDepth = 0;
    };

    Drive* At(int index);
    const Drive* At(int index) const;
    bool Send(Drive& drive, scsi::ScsiCommand command, uint32_t* returned = nullptr);
    bool PassesNameFilters(int index);
    bool QueryLabel(const CDDriveInfo& drive, std::string* label) const;

    std::vector<Drive> m_drives;
    std::vector<std::string> m_floppies;
    TransportFactory m_transportFactory;
    LabelQuery m_labelQuery;
    std::shared_ptr<DesktopDiscService> m_desktop;
    std::string m_sysRoot = "/sys";
};

} // namespace orbica::drives
