// The media catalogue number and ISRCs of READ SUB-CHANNEL (formats 02h and
// 03h), checked before use.
//
//   offset  size  meaning
//   0       4     header (byte 1 audio status, bytes 2-3 data length)
//   4       1     format code
//   5       1     ADR and control (ISRC)
//   6       1     track number (ISRC)
//   8       1     bit 7: MCVal / TCVal
//   9       13/12 the catalogue number's digits / the ISRC's characters
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orbica::drives {

constexpr size_t SUB_CHANNEL_ANSWER_SIZE = 24;

// The 13 digits when the valid bit is set and they are 13 ASCII digits, not
// all zero; else empty.
std::string ParseMediaCatalogNumber(const uint8_t* answer, size_t returned);
// The 12 characters (country and owner letters or digits, then seven digits)
// when the valid bit is set and they have that form; else empty.
std::string ParseIsrc(const uint8_t* answer, size_t returned);

} // namespace orbica::drives
