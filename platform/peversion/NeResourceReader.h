// The version resource of a 16-bit NE image (Windows 3.x executables,
// libraries and VBX controls): found in the NE resource table, returned as
// the raw 16-bit VS_VERSIONINFO bytes (ANSI keys and strings).
#pragma once

#include "platform/core/Error.h"
#include "platform/peversion/PeResourceReader.h"

#include <cstdint>
#include <vector>

namespace orbica::peversion {

class NeResourceReader {
public:
    static constexpr uint16_t RT_VERSION = 0x8010;  // integer type 16
    static constexpr uint32_t MAX_TYPES = 1024;     // type entries walked
    static constexpr uint32_t MAX_RESOURCES = 4096; // name entries walked in all

    // neOffset is the file offset of the "NE" signature. NotFound when the
    // image has no version resource; Corrupt or Truncated when the resource
    // table or the resource does not fit the image.
    static Error ReadVersionResource(const ReadAtFunction& readAt, uint64_t imageSize, uint32_t neOffset,
                                     std::vector<uint8_t>& out);
};

} // namespace orbica::peversion
