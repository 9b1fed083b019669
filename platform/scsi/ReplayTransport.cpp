#include "platform/scsi/ReplayTransport.h"

#include <algorithm>
#include <cstring>

namespace orbica::scsi {

ReplayTransport::ReplayTransport(std::vector<DumpExchange> exchanges, std::string name)
    : m_exchanges(std::move(exchanges)), m_name(std::move(name))
{
    for (const DumpExchange& exchange : m_exchanges)
        m_byCdb[exchange.cdb].answers.push_back(&exchange);
}

ScsiResult ReplayTransport::Execute(ScsiCommand& command)
{
    std::lock_guard lock(m_mutex);
    ScsiResult result;
    const std::vector<uint8_t> cdb(command.cdb.begin(),
                                   command.cdb.begin() + std::min<size_t>(command.cdbLength, MAX_CDB_LENGTH));
    auto found = m_byCdb.find(cdb);
    if (found == m_byCdb.end()) {
        result.status = STATUS_CHECK_CONDITION;
        result.sense = {true, SENSE_ILLEGAL_REQUEST, 0x20, 0};
        result.error = Error(ErrorCode::NotFound, m_name + ": the dump holds no answer to " + command.cdbHex());
        return result;
    }
    Queue& queue = found->second;
    const DumpExchange& exchange = *queue.answers[std::min(queue.next, queue.answers.size() - 1)];
    if (queue.next < queue.answers.size())
        ++queue.next;

    if (exchange.failure != DumpFailure::None) {
        result.timedOut = exchange.failure == DumpFailure::Timeout;
        result.error = Error(ErrorCode::IoError, m_name + (result.timedOut ? ": the command timed out" : ": I/O error"));
        return result;
    }
    if (exchange.checkCondition) {
        result.status = STATUS_CHECK_CONDITION;
        result.sense = exchange.sense;
        result.error = Error(ErrorCode::IoError, m_name + ": check condition " + DescribeSense(exchange.sense));
        return result;
    }
    const size_t count = std::min<size_t>(exchange.data.size(), command.transferLength);
    if (count && command.data && command.direction == DataDirection::In)
        std::memcpy(command.data, exchange.data.data(), count);
    result.transferred = static_cast<uint32_t>(count);
    result.ok = true;
    return result;
}

} // namespace orbica::scsi
