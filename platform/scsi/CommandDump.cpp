#include "platform/scsi/CommandDump.h"

#include "platform/core/RegularFile.h"
#include "platform/scsi/DiscModel.h"

#include <cstdio>

namespace orbica::scsi {

namespace {

Error LineError(size_t line, const std::string& what)
{
    return Error(ErrorCode::Corrupt, "line " + std::to_string(line) + ": " + what);
}

} // namespace

bool ParseCommandDump(std::string_view text, std::vector<DumpExchange>* exchanges, Error* error)
{
    exchanges->clear();
    if (text.size() > MAX_DUMP_BYTES) {
        *error = Error(ErrorCode::OutOfMemory, "the dump is larger than 8 MB");
        return false;
    }
    size_t lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        const char kind = line[0];
        const std::string_view rest = line.substr(1);
        std::vector<uint8_t> bytes;
        if (kind == '>') {
            if (exchanges->size() >= MAX_DUMP_EXCHANGES) {
                *error = LineError(lineNumber, "more than 100000 commands");
                return false;
            }
            if (!ParseHexBytes(rest, &bytes) || bytes.empty() || bytes.size() > MAX_CDB_LENGTH) {
                *error = LineError(lineNumber, "a command block is 1 to 16 hexadecimal bytes");
                return false;
            }
            exchanges->push_back({});
            exchanges->back().cdb = std::move(bytes);
            continue;
        }
        if (exchanges->empty()) {
            *error = LineError(lineNumber, "an answer before the first command (\">\")");
            return false;
        }
        DumpExchange& exchange = exchanges->back();
        if (kind == '<') {
            if (!ParseHexBytes(rest, &bytes) || exchange.data.size() + bytes.size() > MAX_DUMP_DATA) {
                *error = LineError(lineNumber, "data must be hexadecimal bytes, at most 1 MB per command");
                return false;
            }
            exchange.data.insert(exchange.data.end(), bytes.begin(), bytes.end());
        } else if (kind == '=') {
            if (!ParseHexBytes(rest, &bytes) || bytes.size() != 3) {
                *error = LineError(lineNumber, "sense is three bytes: key, ASC, ASCQ");
                return false;
            }
            exchange.checkCondition = true;
            exchange.sense = {true, static_cast<uint8_t>(bytes[0] & 0x0F), bytes[1], bytes[2]};
        } else if (kind == '!') {
            std::string_view word = rest;
            while (!word.empty() && word.front() == ' ')
                word.remove_prefix(1);
            if (word == "timeout")
                exchange.failure = DumpFailure::Timeout;
            else if (word == "eio")
                exchange.failure = DumpFailure::IoError;
            else {
                *error = LineError(lineNumber, "a failure is \"! timeout\" or \"! eio\"");
                return false;
            }
        } else {
            *error = LineError(lineNumber, "a line starts with >, <, =, ! or #");
            return false;
        }
    }
    return true;
}

bool LoadCommandDump(const std::string& path, std::vector<DumpExchange>* exchanges, Error* error)
{
    std::vector<uint8_t> bytes;
    if (Error read = RegularFile::ReadAll(path, bytes, MAX_DUMP_BYTES)) {
        *error = read;
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!ParseCommandDump(text, exchanges, error)) {
        error->message = path + ": " + error->message;
        return false;
    }
    return true;
}

std::string FormatDumpExchange(const DumpExchange& exchange)
{
    constexpr size_t BYTES_PER_LINE = 16;
    std::string out = "> " + HexBytes(exchange.cdb.data(), exchange.cdb.size()) + "\n";
    for (size_t at = 0; at < exchange.data.size(); at += BYTES_PER_LINE) {
        const size_t count = std::min(BYTES_PER_LINE, exchange.data.size() - at);
        out += "< " + HexBytes(exchange.data.data() + at, count) + "\n";
    }
    if (exchange.checkCondition) {
        char sense[16];
        std::snprintf(sense, sizeof sense, "%02x %02x %02x", exchange.sense.key, exchange.sense.asc, exchange.sense.ascq);
        out += std::string("= ") + sense + "\n";
    }
    if (exchange.failure == DumpFailure::Timeout)
        out += "! timeout\n";
    else if (exchange.failure == DumpFailure::IoError)
        out += "! eio\n";
    return out;
}

} // namespace orbica::scsi
