// The answer of READ TOC format 0 with MSF addresses, checked before use.
//
//   offset  size  meaning
//   0       2     data length (bytes that follow this field)
//   2       1     first track number
//   3       1     last track number
//   4+8i    8     descriptor i: 1 reserved, 1 ADR (high 4 bits) and control
//                 (low 4 bits), 1 track number, 1 reserved, 4 address
//                 (0, minutes, seconds, frames)
//
// Descriptor (last - first + 1) is the lead-out.
#pragma once

#include "platform/core/Error.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbica::drives {

constexpr size_t TOC_HEADER_SIZE = 4;
constexpr size_t TOC_DESCRIPTOR_SIZE = 8;
constexpr size_t MAX_TOC_TRACKS = 99;
// A header and 100 descriptors (99 tracks and the lead-out).
constexpr size_t TOC_BUFFER_SIZE = TOC_HEADER_SIZE + TOC_DESCRIPTOR_SIZE * (MAX_TOC_TRACKS + 1);

constexpr uint8_t CONTROL_DATA_TRACK = 0x04;
constexpr uint8_t CONTROL_FOUR_CHANNEL = 0x08;

struct TocDescriptor {
    uint8_t track = 0;
    uint8_t control = 0;
    uint8_t minutes = 0, seconds = 0, frames = 0;

    // Minutes x 4500 + seconds x 75 + frames.
    int32_t address() const { return minutes * 4500 + seconds * 75 + frames; }
    int32_t wholeSeconds() const { return minutes * 60 + seconds; }
    bool isData() const { return control & CONTROL_DATA_TRACK; }
};

struct Toc {
    uint8_t firstTrack = 0;
    uint8_t lastTrack = 0;
    std::vector<TocDescriptor> entries; // one per track, then the lead-out

    size_t trackCount() const { return entries.empty() ? 0 : entries.size() - 1; }
    const TocDescriptor& leadOut() const { return entries.back(); }
};

// False (with error) when the header's track numbers are out of 1..99 or
// reversed, the data length or the bytes returned do not hold every
// descriptor, or an address is not a valid minute-second-frame value.
bool ParseToc(const uint8_t* answer, size_t returned, Toc* toc, Error* error);

// The frames from a to b, 0 when b does not come after a (descending
// addresses in a damaged table never wrap into huge lengths).
uint32_t FramesBetween(const TocDescriptor& a, const TocDescriptor& b);

} // namespace orbica::drives
