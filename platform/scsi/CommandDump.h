// Text dumps of drive commands and their answers, so that what a real drive
// said becomes a test fixture. One exchange per command:
//
//   # comment
//   > 43 02 00 00 00 00 00 03 24 00      command block
//   < 00 12 01 01 00 14 01 00            data the drive returned (lines add up)
//   = 02 3a 00                           CHECK CONDITION: sense key, ASC, ASCQ
//   ! timeout                            the command timed out ("! eio": failed)
//
// An exchange without "<", "=" or "!" lines ended GOOD with no data.
#pragma once

#include "platform/scsi/ScsiTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace orbica::scsi {

enum class DumpFailure : uint8_t { None, Timeout, IoError };

struct DumpExchange {
    std::vector<uint8_t> cdb;
    std::vector<uint8_t> data;
    bool checkCondition = false;
    SenseData sense;
    DumpFailure failure = DumpFailure::None;
};

constexpr size_t MAX_DUMP_BYTES = 8 << 20;
constexpr size_t MAX_DUMP_EXCHANGES = 100000;
constexpr size_t MAX_DUMP_DATA = 1 << 20; // per exchange

bool ParseCommandDump(std::string_view text, std::vector<DumpExchange>* exchanges, Error* error);
bool LoadCommandDump(const std::string& path, std::vector<DumpExchange>* exchanges, Error* error);
// The exchange in the dump's text form, ending with a newline.
std::string FormatDumpExchange(const DumpExchange& exchange);

} // namespace orbica::scsi
