// CD-Text packs as READ TOC format 5 returns them, and how the three helpers
// classify their types.
//
//   answer: 2 data length (excluding itself), 2 reserved, then 18-byte packs
//   pack:   1 type, 1 track number, 1 sequence number, 1 block number and
//           character position, 12 data bytes, 2 CRC bytes
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbica::drives {

constexpr size_t CD_TEXT_PACK_SIZE = 18;
// 8 blocks of at most 256 packs: more than any disc can hold.
constexpr size_t MAX_CD_TEXT_PACKS = 8 * 256;
constexpr size_t MAX_CD_TEXT_ANSWER = 4 + MAX_CD_TEXT_PACKS * CD_TEXT_PACK_SIZE;

using CdTextPack = std::array<uint8_t, CD_TEXT_PACK_SIZE>;

// The whole answer's length from its 4-byte header (data length + 2), capped
// at MAX_CD_TEXT_ANSWER; 0 when the header holds no pack.
size_t CdTextAnswerLength(const uint8_t* header, size_t returned);

// The packs of an answer, bounded by the bytes returned, the data length and
// the cap; a partial pack at the end is dropped.
std::vector<CdTextPack> ParseCdTextPacks(const uint8_t* answer, size_t returned);

// The pack's CRC-16 (x^16 + x^12 + x^5 + 1, initial 0, ones' complement) of
// bytes 0 to 15; the pack stores it most significant byte first in 16, 17.
uint16_t CdTextPackCrc(const CdTextPack& pack);
bool HasValidCdTextCrc(const CdTextPack& pack);

// The type itself for 80h to 8Fh, otherwise 80h.
int NormalizeCDTextPackType(int type);
// 87h, 88h, 89h and 8Fh.
bool IsCDTextBinaryPack(int type);
// 80h to 85h and 8Eh.
bool IsCDTextTextPack(int type);

} // namespace orbica::drives
