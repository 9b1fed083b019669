// Passes commands to another transport and writes each exchange to a dump
// file (CommandDump.h), so that a real drive's answers can be replayed.
#pragma once

#include "platform/scsi/CommandDump.h"
#include "platform/scsi/ScsiTransport.h"

#include <cstdio>
#include <memory>

namespace orbica::scsi {

class RecordingTransport : public ScsiTransport {
public:
    // False (with error) when the dump file cannot be created.
    bool Open(std::unique_ptr<ScsiTransport> inner, const std::string& dumpPath, Error* error);
    ~RecordingTransport() override;

    ScsiResult Execute(ScsiCommand& command) override;
    std::string DeviceName() const override { return m_inner ? m_inner->DeviceName() : std::string(); }
    bool HoldOpen(Error* error) override { return m_inner && m_inner->HoldOpen(error); }
    void ReleaseHold() override
    {
        if (m_inner)
            m_inner->ReleaseHold();
    }

private:
    std::unique_ptr<ScsiTransport> m_inner;
    std::FILE* m_file = nullptr;
};

} // namespace orbica::scsi
