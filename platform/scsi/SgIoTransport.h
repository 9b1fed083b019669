// SCSI commands to a Linux optical drive through ioctl(SG_IO) on its block
// device (/dev/srN) or its sg node, opened O_RDWR | O_NONBLOCK (no medium
// needed to open; read-write because the kernel refuses most MMC commands on
// a read-only descriptor).
//
// Invariants:
//  1. m_fd is open exactly while m_holds > 0 or a command is running.
//  2. Each command without a hold opens and closes its own descriptor, so
//     commands from two threads share nothing.
#pragma once

#include "platform/scsi/ScsiTransport.h"

#include <mutex>

namespace orbica::scsi {

class SgIoTransport : public ScsiTransport {
public:
    explicit SgIoTransport(std::string devicePath);
    ~SgIoTransport() override;
    SgIoTransport(const SgIoTransport&) = delete;
    SgIoTransport& operator=(const SgIoTransport&) = delete;

    ScsiResult Execute(ScsiCommand& command) override;
    std::string DeviceName() const override { return m_path; }
    bool HoldOpen(Error* error) override;
    void ReleaseHold() override;

    // Opens the device as the commands do, for a check of access rights.
    static Error OpenDevice(const std::string& path, int* fd);

    // "/dev/sr0: permission denied (read-write access is needed; the group
    // 'cdrom' has it: add your user to that group and log in again)".
    static std::string DescribeAccessDenied(const std::string& path);

private:
    std::string m_path;
    std::mutex m_mutex;
    int m_fd = -1;
    int m_holds = 0;
};

} // namespace orbica::scsi
