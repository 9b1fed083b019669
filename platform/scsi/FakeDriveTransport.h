// A drive that answers MMC commands from a disc model, for tests and for
// trying the drive code without hardware.
//
// It honours allocation lengths (an answer is cut to the smaller of the
// allocation length and the transfer length, its length fields still telling
// the whole), refuses a command block whose length does not match its
// operation code's group, answers with the sense codes of a real drive (no
// medium 02/3A/xx, unknown operation code 05/20/00, invalid field 05/24/00,
// one 06/28/00 after a medium change), keeps both prevent states of the tray
// lock, and logs every command. A fault can be injected at the n-th command.
//
// Invariants:
//  1. m_log holds one entry per Execute call, in order.
//  2. The tray refuses to open while m_prevent or m_persistentPrevent is set.
#pragma once

#include "platform/scsi/DiscModel.h"
#include "platform/scsi/ScsiTransport.h"

#include <mutex>
#include <vector>

namespace orbica::scsi {

enum class FakeFault : uint8_t {
    IoError,  // the transport fails (EIO)
    Timeout,  // the command does not complete in time
    NoMedium, // the disc is taken out: this and later commands see no medium
};

struct FakeCommandRecord {
    std::vector<uint8_t> cdb;
    uint32_t transferLength = 0;
    uint8_t status = 0;
    SenseData sense;
    bool faulted = false; // an injected transport failure or time-out
};

class FakeDriveTransport : public ScsiTransport {
public:
    explicit FakeDriveTransport(DiscModel model, std::string name = "fake");

    ScsiResult Execute(ScsiCommand& command) override;
    std::string DeviceName() const override { return m_name; }

    // The fault strikes the n-th command from now (1 = the next one).
    void InjectFault(FakeFault fault, int commandsFromNow);

    std::vector<FakeCommandRecord> Log() const;
    void ClearLog();
    // The operation codes of the log, in order.
    std::vector<uint8_t> LoggedOpcodes() const;
    bool TrayLocked() const;
    bool TrayOpen() const;
    const DiscModel& Model() const { return m_model; }

private:
    struct Answer;
    Answer Dispatch(const ScsiCommand& command);
    bool MediumPresent(Answer& answer) const;

    DiscModel m_model;
    std::string m_name;
    mutable std::mutex m_mutex;
    std::vector<FakeCommandRecord> m_log;
    bool m_trayOpen = false;
    bool m_discInside = false;
    bool m_unitAttention = false;
    bool m_prevent = false;
    bool m_persistentPrevent = false;
    int m_faultCountdown = 0;
    FakeFault m_fault = FakeFault::IoError;
};

} // namespace orbica::scsi
