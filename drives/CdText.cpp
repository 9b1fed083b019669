/*
 * Bounds the answer to a CD-Text read by its header, cuts it into packs and classifies them; packs
 * are copied out unchecked, so CRC and type tests are left to the caller.
 */
#include "drives/CdText.h"

#include "platform/scsi/ScsiTypes.h"

#include <algorithm>
#include <cstring>

namespace orbica::drives {

size_t CdTextAnswerLength(const uint8_t* header, size_t returned)
{
    if (!header || returned < 4)
        return 0;
    const size_t length = static_cast<size_t>(scsi::ReadBE16(header)) + 2;
    // A data length of 2 covers just the reserved bytes and means no pack; 20 gives 22, room for
    // one.
    if (length <= 4)
        return 0;
    return std::min(length, MAX_CD_TEXT_ANSWER);
}

std::vector<CdTextPack> ParseCdTextPacks(const uint8_t* answer, size_t returned)
{
    std::vector<CdTextPack> packs;
    // The header may announce more than was transferred: with 40 bytes returned, (40 - 4) / 18
    // yields 2 packs.
    const size_t length = std::min(CdTextAnswerLength(answer, returned), returned);
    if (length <= 4)
        return packs;
    const size_t count = (length - 4) / CD_TEXT_PACK_SIZE;
    packs.resize(count);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(packs[i].data(), answer + 4 + i * CD_TEXT_PACK_SIZE, CD_TEXT_PACK_SIZE);
    return packs;
}

uint16_t CdTextPackCrc(const CdTextPack& pack)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < CD_TEXT_PACK_SIZE - 2; ++i) {
        crc ^= static_cast<uint16_t>(pack[i] << 8);
        // The bit shifted out stands for x^16; 0x1021 holds the remaining terms.
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

bool HasValidCdTextCrc(const CdTextPack& pack)
{
    return scsi::ReadBE16(pack.data() + CD_TEXT_PACK_SIZE - 2) == CdTextPackCrc(pack);
}

int NormalizeCDTextPackType(int type)
{
    return type >= 0x80 && type <= 0x8F ? type : 0x80;
}

bool IsCDTextBinaryPack(int type)
{
    return type == 0x87 || type == 0x88 || type == 0x89 || type == 0x8F;
}

bool IsCDTextTextPack(int type)
{
    return (type >= 0x80 && type <= 0x85) || type == 0x8E;
}

} // namespace orbica::drives
