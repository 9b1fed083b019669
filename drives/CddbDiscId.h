// The CDDB disc id of a table of contents, with what a CDDB query sends.
#pragma once

#include "drives/TocParser.h"

#include <string>

namespace orbica::drives {

struct CddbDiscId {
    uint32_t discId = 0;       // 0 when the disc does not qualify
    int trackCount = 0;
    std::string frameOffsets;  // start of each track in frames, joined by "+"
    int discSeconds = 0;       // the lead-out's address in whole seconds

    // "020aa801"
    std::string hex() const;
};

// The id: (digit sum of every track's start second mod 255) << 24 |
// (playing seconds) << 8 | track count. False (id 0) when every descriptor
// has the four-channel control bit set.
bool ComputeDiscId(const Toc& toc, CddbDiscId* out);

} // namespace orbica::drives
