#include "platform/scsi/SgIoTransport.h"

#include "platform/scsi/ScsiLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orbica::scsi {

namespace {

constexpr size_t SENSE_BUFFER_SIZE = 32;
// SG_IO's driver_status: the low nibble 8 means sense data is present.
constexpr unsigned DRIVER_SENSE = 0x08;
// host_status values of a command that ran out of time or was aborted.
constexpr unsigned DID_TIME_OUT = 0x03;

std::string GroupName(gid_t gid)
{
    std::vector<char> buffer(4096);
    group entry {};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

} // namespace

SgIoTransport::SgIoTransport(std::string devicePath) : m_path(std::move(devicePath)) {}

SgIoTransport::~SgIoTransport()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string SgIoTransport::DescribeAccessDenied(const std::string& path)
{
    std::string text = path + ": permission denied (read-write access to the drive is needed";
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
        text += "; the group '" + GroupName(info.st_gid) + "' has it: add your user to that group and log in again";
    return text + ")";
}

Error SgIoTransport::OpenDevice(const std::string& path, int* fd)
{
    *fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (*fd >= 0)
        return {};
    const int code = errno;
    if (code == EACCES || code == EPERM || code == EROFS)
        return Error(ErrorCode::AccessDenied, DescribeAccessDenied(path));
    if (code == ENOENT || code == ENXIO || code == ENODEV)
        return Error(ErrorCode::NotFound, path + ": no such drive");
    return Error::FromErrno(code, "open " + path);
}

bool SgIoTransport::HoldOpen(Error* error)
{
    std::lock_guard lock(m_mutex);
    if (m_holds == 0) {
        Error opened = OpenDevice(m_path, &m_fd);
        if (opened) {
            LogScsi(opened.describe());
            if (error)
                *error = opened;
            return false;
        }
    }
    ++m_holds;
    return true;
}

void SgIoTransport::ReleaseHold()
{
    std::lock_guard lock(m_mutex);
    if (m_holds == 0)
        return;
    if (--m_holds == 0 && m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

ScsiResult SgIoTransport::Execute(ScsiCommand& command)
{
    ScsiResult result;
    if (command.cdbLength == 0 || command.cdbLength > MAX_CDB_LENGTH ||
        (command.transferLength && !command.data)) {
        result.error = Error(ErrorCode::InvalidArgument, "malformed command block");
        return result;
    }
    std::lock_guard lock(m_mutex);
    int fd = m_fd;
    bool ownDescriptor = false;
    if (fd < 0) {
        Error opened = OpenDevice(m_path, &fd);
        if (opened) {
            result.error = opened;
            return result;
        }
        ownDescriptor = true;
    }

    uint8_t sense[SENSE_BUFFER_SIZE] = {};
    sg_io_hdr_t request {};
    request.interface_id = 'S';
    request.cmdp = command.cdb.data();
    request.cmd_len = command.cdbLength;
    request.sbp = sense;
    request.mx_sb_len = sizeof sense;
    request.dxferp = command.data;
    request.dxfer_len = command.transferLength;
    request.timeout = command.timeoutMs;
    switch (command.direction) {
    case DataDirection::None: request.dxfer_direction = SG_DXFER_NONE; break;
    case DataDirection::In: request.dxfer_direction = SG_DXFER_FROM_DEV; break;
    case DataDirection::Out: request.dxfer_direction = SG_DXFER_TO_DEV; break;
    }
    if (command.transferLength == 0)
        request.dxfer_direction = SG_DXFER_NONE;

    const int rc = ::ioctl(fd, SG_IO, &request);
    const int code = errno;
    if (ownDescriptor)
        ::close(fd);

    if (rc < 0) {
        result.error = Error::FromErrno(code, "SG_IO on " + m_path);
        return result;
    }
    result.status = request.status & 0xFF;
    if (request.sb_len_wr > 0 || (request.driver_status & 0x0F) == DRIVER_SENSE) {
        result.sense = ParseSenseData(sense, request.sb_len_wr);
        if (result.sense.valid && result.status == STATUS_GOOD)
            result.status = STATUS_CHECK_CONDITION;
    }
    const int residue = request.resid > 0 ? request.resid : 0;
    result.transferred = command.transferLength > static_cast<uint32_t>(residue) ? command.transferLength - residue : 0;
    if (request.host_status == DID_TIME_OUT) {
        result.timedOut = true;
        result.error = Error(ErrorCode::IoError, m_path + ": the command timed out");
        return result;
    }
    if (request.host_status != 0 || (request.driver_status & 0x0F && !result.sense.valid)) {
        result.error = Error(ErrorCode::IoError, m_path + ": the drive did not complete the command");
        return result;
    }
    if (result.checkCondition()) {
        result.error = Error(ErrorCode::IoError, m_path + ": check condition " + DescribeSense(result.sense));
        return result;
    }
    result.ok = result.status == STATUS_GOOD;
    if (!result.ok)
        result.error = Error(ErrorCode::IoError, m_path + ": status " + std::to_string(result.status));
    return result;
}

} // namespace orbica::scsi
