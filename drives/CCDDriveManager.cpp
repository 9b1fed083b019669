/*
 * Keeps the list of optical drives, each with its own SCSI transport, and works on them by their
 * position in that list. EnumerateDrives() rebuilds the list, so indexes and pointers obtained
 * earlier must not be used after it. The commands go out through Send(), which leaves the text of
 * a failure in the drive for GetLastError(). Tray state and mount point are cached in the drive's
 * info and change only when a poll, a toggle or a mount updates them.
 */
#include "drives/CCDDriveManager.h"

#include "drives/DiscLabel.h"
#include "drives/DriveFinder.h"
#include "drives/InquiryName.h"
#include "drives/MmcCommands.h"
#include "platform/scsi/ScsiLog.h"
#include "platform/scsi/SgIoTransport.h"

#include <algorithm>

namespace orbica::drives {

namespace {

constexpr uint32_t INQUIRY_LENGTH = 96;
constexpr uint32_t MODE_SENSE_TRANSFER = 192;
constexpr uint32_t EVENT_STATUS_TRANSFER = 256;

// Page 2Ah byte 7: separate volume levels (bit 0) or separate channel mute (bit 1).
constexpr uint8_t CAPABILITY_AUDIO_BITS = 0x03;

std::string_view Bytes(const uint8_t* data, size_t length)
{
    return {reinterpret_cast<const char*>(data), length};
}

} // namespace

CCDDriveManager::CCDDriveManager()
    : m_transportFactory([](const std::string& device) { return std::make_unique<scsi::SgIoTransport>(device); }),
      m_labelQuery(QueryDiscLabel)
{
}

CCDDriveManager::~CCDDriveManager()
{
    // A lock left by a caller that forgot TrayLock must not outlive us.
    for (int i = 0; i < GetDriveCount(); ++i) {
        // The loop ends even when the drive no longer answers, because an unlock lowers lockDepth
        // whether or not its command succeeded.
        while (m_drives[i].lockDepth > 0)
            PreventMediumRemoval(i, true);
    }
}

CCDDriveManager::Drive* CCDDriveManager::At(int index)
{
    return index >= 0 && index < GetDriveCount() ? &m_drives[static_cast<size_t>(index)] : nullptr;
}

const CCDDriveManager::Drive* CCDDriveManager::At(int index) const
{
    return index >= 0 && index < GetDriveCount() ? &m_drives[static_cast<size_t>(index)] : nullptr;
}

// On failure *returned stays 0, so callers can test the length without reading an old value. A
// later success does not clear lastError: it holds the last failure, not the outcome of the last
// command.
bool CCDDriveManager::Send(Drive& drive, scsi::ScsiCommand command, uint32_t* returned)
{
    if (returned)
        *returned = 0;
    scsi::ScsiResult result = scsi::ExecuteRetryingUnitAttention(*drive.transport, command);
    if (!result.ok) {
        // An error of the transport itself takes precedence; the sense data is described only when
        // the command was delivered without one.
        drive.lastError = result.error ? result.error.message : scsi::DescribeSense(result.sense);
        // Kept apart from lastError because EnumerateDrives() uses it to tell a drive we may not
        // open from one that merely failed to answer.
        if (result.error.code == ErrorCode::AccessDenied)
            drive.info.accessError = result.error.message;
        return false;
    }
    if (returned)
        *returned = result.transferred;
    return true;
}

bool CCDDriveManager::EnumerateDrives()
{
    m_drives.clear();
    m_floppies = FindFloppyDrives(m_sysRoot);
    for (const FoundDrive& found : FindOpticalDrives(m_sysRoot)) {
        Drive drive;
        drive.info.device = found.device;
        drive.transport = m_transportFactory(found.device);
        // The drive has to be in the list before it is examined, since InquiryName() and
        // PassesNameFilters() find it by index. A rejected drive is taken off again, so it is
        // still the last element at that point.
        m_drives.push_back(std::move(drive));
        const int index = GetDriveCount() - 1;
        CDDriveInfo& info = m_drives.back().info;
        // An inquiry that fails for any other reason goes on to the filters with an empty name.
        if (!InquiryName(index, &info.name) && !info.accessError.empty()) {
            // Without rights to the device we cannot test it: list it under
            // its kernel name so the user sees why it cannot be used.
            info.name = BuildInquiryName(found.sysVendor, found.sysModel, found.sysRevision);
            continue;
        }
        if (!PassesNameFilters(index))
            m_drives.pop_back();
    }
    // A second pass, so that mount points and event support are looked up only for drives that
    // stayed. A drive with an access error is sent no further command.
    for (int i = 0; i < GetDriveCount(); ++i) {
        m_drives[i].info.mountPoint = FindMountPoint(m_drives[i].info.device);
        if (m_drives[i].info.accessError.empty())
            m_drives[i].info.eventStatus = SupportsEventStatus(i) ? 1 : 0;
    }
    return true;
}

int CCDDriveManager::AddDrive(std::unique_ptr<scsi::ScsiTransport> transport, bool filtered)
{
    if (!transport)
        return -1;
    Drive drive;
    // The device name must be read before the transport is moved into the drive.
    drive.info.device = transport->DeviceName();
    drive.transport = std::move(transport);
    m_drives.push_back(std::move(drive));
    const int index = GetDriveCount() - 1;
    // The result is not checked: an unfiltered drive that does not answer the inquiry is still
    // added, with an empty name.
    InquiryName(index, &m_drives.back().info.name);
    if (filtered && !PassesNameFilters(index)) {
        m_drives.pop_back();
        return -1;
    }
    m_drives.back().info.eventStatus = SupportsEventStatus(index) ? 1 : 0;
    return index;
}

// The order matters: a virtual drive is refused even if its vendor is an accepted one, and an
// accepted vendor spares the drive the capability query. Only the remaining names depend on what
// the drive reports about its audio controls.
bool CCDDriveManager::PassesNameFilters(int index)
{
    const std::string& name = m_drives[static_cast<size_t>(index)].info.name;
    if (IsVirtualDrive(name))
        return false;
    if (IsAcceptedVendor(name))
        return true;
    return CheckCapabilities(index);
}

CDDriveInfo* CCDDriveManager::GetDrive(int index)
{
    Drive* drive = At(index);
    return drive ? &drive->info : nullptr;
}

std::string CCDDriveManager::GetDriveDevice(int index) const
{
    const Drive* drive = At(index);
    return drive ? drive->info.device : std::string();
}

int CCDDriveManager::FindDrive(const std::string& device) const
{
    for (int i = 0; i < GetDriveCount(); ++i) {
        if (m_drives[static_cast<size_t>(i)].info.device == device)
            return i;
    }
    return -1;
}

bool CCDDriveManager::IsFloppyDrive(const std::string& device) const
{
    return std::find(m_floppies.begin(), m_floppies.end(), device) != m_floppies.end();
}

std::string CCDDriveManager::GetLastError(int index) const
{
    const Drive* drive = At(index);
    return drive ? drive->lastError : std::string();
}

scsi::ScsiTransport* CCDDriveManager::GetTransport(int index)
{
    Drive* drive = At(index);
    return drive ? drive->transport.get() : nullptr;
}

bool CCDDriveManager::InquiryName(int index, std::string* name)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    name->clear();
    uint8_t data[INQUIRY_LENGTH] = {};
    uint32_t returned = 0;
    // The last field, the revision, ends at byte 36 (32 + 4), so a shorter reply is refused and
    // the name stays empty.
    if (!Send(*drive, Inquiry(data, sizeof data), &returned) || returned < 36)
        return false;
    *name = BuildInquiryName(Bytes(data + 8, 8), Bytes(data + 16, 16), Bytes(data + 32, 4));
    return true;
}

bool CCDDriveManager::CheckCapabilities(int index)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    uint8_t data[MODE_SENSE_TRANSFER] = {};
    uint32_t returned = 0;
    size_t page = 0;
    // The 6-byte command is tried first and the 10-byte one only if it fails or returns too
    // little. Their headers differ: 4 bytes with the descriptor length in byte 3, against 8 bytes
    // with the length in bytes 6 and 7. With 8 bytes of descriptors the page starts at 12 or at
    // 16.
    if (Send(*drive, ModeSenseCapabilities6(data, sizeof data), &returned) && returned >= 4) {
        page = 4 + data[3]; // the header, then any block descriptors
    } else {
        // Whatever the first attempt wrote must not be taken for part of the second reply.
        std::fill(std::begin(data), std::end(data), 0);
        if (!Send(*drive, ModeSenseCapabilities10(data, sizeof data), &returned) || returned < 8)
            return false;
        page = 8 + scsi::ReadBE16(data + 6);
    }
    // The first test keeps the unsigned subtraction from wrapping when the descriptor length
    // points beyond the reply. Byte 7 of the page is read below, so a page at 12 needs at least 20
    // bytes returned. The mask drops the two flag bits above the page code.
    if (page > returned || returned - page < 8 || (data[page] & 0x3F) != 0x2A)
        return false;
    return data[page + 7] & CAPABILITY_AUDIO_BITS;
}

uint8_t CCDDriveManager::IsTrayOpen(int index) const
{
    const Drive* drive = At(index);
    return drive ? drive->info.trayOpen : 0;
}

// Only the success of the command counts; the reply is not looked at.
bool CCDDriveManager::SupportsEventStatus(int index)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    uint8_t data[EVENT_STATUS_TRANSFER] = {};
    return Send(*drive, GetMediaEventStatus(data, sizeof data));
}

uint8_t CCDDriveManager::PollTrayState(int index)
{
    Drive* drive = At(index);
    if (!drive)
        return 0;
    if (drive->info.eventStatus) {
        uint8_t data[EVENT_STATUS_TRANSFER] = {};
        uint32_t returned = 0;
        // The tray bit is in byte 5, hence the minimum of 6. After a failed or shorter reply the
        // last known state stands.
        if (Send(*drive, GetMediaEventStatus(data, sizeof data), &returned) && returned >= 6)
            drive->info.trayOpen = data[5] & 0x01;
    }
    return drive->info.trayOpen;
}

int CCDDriveManager::RefreshTrayStates()
{
    for (int i = 0; i < GetDriveCount(); ++i)
        PollTrayState(i);
    // This is the number of drives in the list, not of those that answered.
    return GetDriveCount();
}

uint8_t CCDDriveManager::ToggleTray(int index)
{
    Drive* drive = At(index);
    if (!drive)
        return 0;
    if (drive->info.trayOpen)
        StartStopUnit(false, index);
    else
        EjectDisc(index);
    // The new state is assumed rather than read back; on a drive with event status the next good
    // poll overwrites it.
    drive->info.trayOpen = drive->info.trayOpen ? 0 : 1;
    return drive->info.trayOpen;
}

bool CCDDriveManager::StartStopUnit(bool eject, int index)
{
    Drive* drive = At(index);
    // The qualifier is needed: inside the class the plain name would find this method instead of
    // the function that builds the command.
    return drive && Send(*drive, drives::StartStopUnit(eject));
}

bool CCDDriveManager::EjectDisc(int index)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    Error error;
    // The desktop gets the first try, and the drive is sent the command directly only if that
    // fails or no desktop is set. A log line is written only when the desktop gave an error.
    if (m_desktop && m_desktop->Eject(drive->info.device, &error))
        return true;
    if (error)
        scsi::LogScsi(drive->info.device + ": " + error.describe() + "; ejecting with START STOP UNIT");
    return StartStopUnit(true, index);
}

bool CCDDriveManager::MountDisc(int index, std::string* mountPoint)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    // Looked up afresh because the disc may have been mounted or unmounted since the last call.
    // The desktop is asked to mount only if nothing is mounted yet.
    drive->info.mountPoint = FindMountPoint(drive->info.device);
    if (drive->info.mountPoint.empty() && m_desktop) {
        Error error;
        if (!m_desktop->Mount(drive->info.device, &drive->info.mountPoint, &error)) {
            drive->lastError = error.message;
            // An empty mount point is what tells the caller of failure, so anything a failed mount
            // wrote there is removed.
            drive->info.mountPoint.clear();
        }
    } else if (drive->info.mountPoint.empty()) {
        drive->lastError = drive->info.device + " is not mounted";
    }
    *mountPoint = drive->info.mountPoint;
    return !mountPoint->empty();
}

bool CCDDriveManager::StartStopUnitByDevice(bool eject, const std::string& device)
{
    // An unknown device gives index -1, which StartStopUnit() answers with false.
    return StartStopUnit(eject, FindDrive(device));
}

bool CCDDriveManager::PreventMediumRemoval(int index, bool allow)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    if (!allow) {
        // The lock lasts as long as an open descriptor: hold one until the unlock.
        Error error;
        if (!drive->transport->HoldOpen(&error)) {
            drive->lastError = error.message;
            return false;
        }
        if (!Send(*drive, PreventAllowMediumRemoval(PREVENT_ALLOW_LOCK))) {
            // lockDepth was not raised, so the hold just taken is given back here; each counted
            // lock owns exactly one hold.
            drive->transport->ReleaseHold();
            return false;
        }
        ++drive->lockDepth;
        return true;
    }
    // Sent even when lockDepth is 0. The result reports the command alone, not whether a hold was
    // released.
    const bool unlocked = Send(*drive, PreventAllowMediumRemoval(PREVENT_ALLOW_UNLOCK));
    if (drive->lockDepth > 0) {
        // Closing the last descriptor unlocks the door even when the command
        // failed, so the hold goes either way.
        --drive->lockDepth;
        drive->transport->ReleaseHold();
    }
    return unlocked;
}

bool CCDDriveManager::QueryLabel(const CDDriveInfo& drive, std::string* label) const
{
    // Calling an empty std::function would throw, so without a query the label simply counts as
    // not found.
    if (m_labelQuery)
        return m_labelQuery(drive, label);
    return false;
}

} // namespace orbica::drives
