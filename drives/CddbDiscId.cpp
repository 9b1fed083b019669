/*
 * Gathers the query fields and a checksum in one pass over the tracks, then packs the id; a disc
 * failing the control test loses the id but keeps the other fields.
 */
#include "drives/CddbDiscId.h"

#include <cstdio>

namespace orbica::drives {

namespace {

// 125 gives 8; zero or a negative value gives 0.
int DigitSum(int value)
{
    int sum = 0;
    for (; value > 0; value /= 10)
        sum += value % 10;
    return sum;
}

} // namespace

std::string CddbDiscId::hex() const
{
    char text[12];
    std::snprintf(text, sizeof text, "%08x", discId);
    return text;
}

bool ComputeDiscId(const Toc& toc, CddbDiscId* out)
{
    *out = CddbDiscId {};
    const size_t count = toc.trackCount();
    if (count == 0)
        return false;
    out->trackCount = static_cast<int>(count);
    int checksum = 0;
    bool qualifies = false;
    for (size_t i = 0; i < count; ++i) {
        const TocDescriptor& entry = toc.entries[i];
        if (i)
            out->frameOffsets += '+';
        out->frameOffsets += std::to_string(entry.address());
        checksum += DigitSum(entry.wholeSeconds());
        qualifies = qualifies || !(entry.control & CONTROL_FOUR_CHANNEL);
    }
    const int playing = toc.leadOut().wholeSeconds() - toc.entries[0].wholeSeconds();
    out->discSeconds = toc.leadOut().wholeSeconds();
    // Clamping a negative time to 0 keeps its sign bits out of the checksum byte. Checksum 2, 2728
    // seconds and 1 track give 020aa801.
    out->discId = static_cast<uint32_t>(checksum % 255) << 24 | static_cast<uint32_t>(playing > 0 ? playing : 0) << 8 |
                  static_cast<uint32_t>(count);
    if (!qualifies) {
        out->discId = 0;
        return false;
    }
    return true;
}

} // namespace orbica::drives
