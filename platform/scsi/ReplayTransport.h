// A drive that answers from a command dump (CommandDump.h). A command is
// matched by its whole command block; repeated blocks take the dump's answers
// in order, the last one standing for any further repeat. A block the dump
// does not hold is refused as an unknown operation code (05/20/00).
#pragma once

#include "platform/scsi/CommandDump.h"
#include "platform/scsi/ScsiTransport.h"

#include <map>
#include <mutex>

namespace orbica::scsi {

class ReplayTransport : public ScsiTransport {
public:
    ReplayTransport(std::vector<DumpExchange> exchanges, std::string name);

    ScsiResult Execute(ScsiCommand& command) override;
    std::string DeviceName() const override { return m_name; }

private:
    struct Queue {
        std::vector<const DumpExchange*> answers;
        size_t next = 0;
    };
    std::vector<DumpExchange> m_exchanges;
    std::map<std::vector<uint8_t>, Queue> m_byCdb;
    std::string m_name;
    std::mutex m_mutex;
};

} // namespace orbica::scsi
