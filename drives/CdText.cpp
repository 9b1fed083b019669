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
    if (length <= 4)
        return 0;
    return std::min(length, MAX_CD_TEXT_ANSWER);
}

std::vector<CdTextPack> ParseCdTextPacks(const uint8_t* answer, size_t returned)
{
    std::vector<CdTextPack> packs;
    const size_t length = std::min(CdTextAnswerLength(answer, returned), returned);
    if (length <= 4)
        return packs;
    const size_t count = (length - 4) / CD_TEXT_PACK_SIZE;
    packs.resize(count);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(packs[i].data(), answer + 4 + i * CD_TEXT_PACK_SIZE, CD_TEXT_PACK_SIZE);
    return packs;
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
