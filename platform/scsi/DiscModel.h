// What a fake drive holds: the drive's INQUIRY strings and capabilities, its
// tray, and the disc (CD table of contents with MCN, ISRCs and CD-Text, or a
// DVD's physical format), read from a JSON file kept with the tests.
//
//   {
//     "inquiry": {"vendor": "VENDOR", "product": "CD-RW UNIT 52X", "revision": "1.0"},
//     "capabilities": {"byte7": 3},          page 2Ah byte 7; or "none" (MODE SENSE refused)
//     "event_status": true,                  answers GET EVENT STATUS NOTIFICATION
//     "tray": "closed",                      "closed", "open" or "empty" (closed, no disc)
//     "type": "cd",                          "cd" or "dvd"
//     "disc_type": 0,                        READ DISC INFORMATION byte 8 (10h CD-i, 20h XA)
//     "toc": [[1, 4, 0, 2, 0], ...],         track, control, minutes, seconds, frames
//     "leadout": [45, 30, 20],
//     "toc_raw": "00 12 01 01 ...",          format-0 answer sent verbatim (malformed discs)
//     "mcn": {"value": "0123456789012", "valid": true},
//     "isrc": [{"value": "USABC0000001", "valid": true}, null, ...],   by track
//     "cdtext": "80 00 00 00 ...",           CD-Text packs (18 bytes each), hex
//     "pfi": {"book_type": 0, "layers": 1, "track_path": "parallel",
//             "start": 196608, "end": 2491727, "end_layer0": 0},
//     "capacity": 2295120,                   READ CAPACITY sectors; absent: refused
//     "sector16": true,                      READ CD of block 16 succeeds
//     "label": "MY DISC",                    volume label of a data disc
//     "media_changed": false                 the first command sees UNIT ATTENTION
//   }
#pragma once

#include "platform/core/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbica::scsi {

struct TocEntryModel {
    uint8_t track = 0;
    uint8_t control = 0;
    uint8_t minutes = 0, seconds = 0, frames = 0;
};

struct SubChannelCode {
    std::string value; // 13 digits (MCN) or 12 characters (ISRC)
    bool valid = false; // MCVal / TCVal
};

enum class DiscType : uint8_t { None, Cd, Dvd };
enum class TrayState : uint8_t { Closed, Open, Empty };

struct DiscModel {
    // drive
    std::string vendor, product, revision;
    bool capabilityPage = true;
    uint8_t capabilityByte7 = 0x03;
    bool eventStatus = true;
    TrayState tray = TrayState::Closed;
    bool mediaChanged = false;
    // disc
    DiscType type = DiscType::Cd;
    uint8_t discInformationType = 0;
    std::vector<TocEntryModel> toc;
    TocEntryModel leadout {0xAA, 0, 0, 0, 0};
    std::vector<uint8_t> tocRaw;
    std::optional<SubChannelCode> mcn;
    std::vector<std::optional<SubChannelCode>> isrc;
    std::vector<uint8_t> cdText;
    bool cdTextPresent = false; // the drive answers READ TOC format 5 (perhaps with no pack)
    uint8_t bookType = 0, layers = 1;
    bool oppositeTrackPath = false;
    uint32_t startSector = 0, endSector = 0, endLayer0 = 0;
    std::optional<uint32_t> capacity;
    bool sector16 = true;
    std::optional<std::string> label;

    bool hasDisc() const { return tray == TrayState::Closed && type != DiscType::None; }
};

constexpr size_t MAX_DISC_MODEL_BYTES = 1 << 20;

// Parses a disc model; false with error naming the key at fault.
bool ParseDiscModel(std::string_view json, DiscModel* model, Error* error);
bool LoadDiscModel(const std::string& path, DiscModel* model, Error* error);

// "00 1a 2b" (blanks optional) into bytes; false on an odd digit count or a
// non-hex character.
bool ParseHexBytes(std::string_view text, std::vector<uint8_t>* out);

} // namespace orbica::scsi
