#include "platform/scsi/RecordingTransport.h"

#include <cerrno>

namespace orbica::scsi {

bool RecordingTransport::Open(std::unique_ptr<ScsiTransport> inner, const std::string& dumpPath, Error* error)
{
    m_file = std::fopen(dumpPath.c_str(), "w");
    if (!m_file) {
        *error = Error::FromErrno(errno, "create " + dumpPath);
        return false;
    }
    m_inner = std::move(inner);
    std::fprintf(m_file, "# commands sent to %s\n", m_inner->DeviceName().c_str());
    return true;
}

RecordingTransport::~RecordingTransport()
{
    if (m_file)
        std::fclose(m_file);
}

ScsiResult RecordingTransport::Execute(ScsiCommand& command)
{
    ScsiResult result = m_inner->Execute(command);
    DumpExchange exchange;
    exchange.cdb.assign(command.cdb.begin(), command.cdb.begin() + std::min<size_t>(command.cdbLength, MAX_CDB_LENGTH));
    if (result.ok && command.direction == DataDirection::In && command.data)
        exchange.data.assign(command.data, command.data + std::min(result.transferred, command.transferLength));
    exchange.checkCondition = result.checkCondition() && result.sense.valid;
    exchange.sense = result.sense;
    if (!result.ok && !exchange.checkCondition)
        exchange.failure = result.timedOut ? DumpFailure::Timeout : DumpFailure::IoError;
    const std::string text = FormatDumpExchange(exchange);
    std::fwrite(text.data(), 1, text.size(), m_file);
    std::fflush(m_file);
    return result;
}

} // namespace orbica::scsi
