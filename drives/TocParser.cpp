/*
 * Checks a raw table of contents and turns it into track entries followed by the lead-out. The
 * checks run from header to announced length to received length, so no descriptor is read before
 * its bytes are known to be there. The track numbers are stored only after every descriptor has
 * passed, so a failed parse leaves the table empty.
 */
#include "drives/TocParser.h"

#include "platform/scsi/ScsiTypes.h"

namespace orbica::drives {

bool ParseToc(const uint8_t* answer, size_t returned, Toc* toc, Error* error)
{
    *toc = Toc {};
    if (!answer || returned < TOC_HEADER_SIZE) {
        *error = Error(ErrorCode::Truncated, "the table of contents is shorter than its header", 0);
        return false;
    }
    const size_t dataLength = scsi::ReadBE16(answer);
    const uint8_t first = answer[2];
    const uint8_t last = answer[3];
    if (first < 1 || last > MAX_TOC_TRACKS || first > last) {
        *error = Error(ErrorCode::Corrupt, "track numbers " + std::to_string(first) + " to " + std::to_string(last) +
                                               " are not within 1 to 99", 2);
        return false;
    }
    const size_t count = static_cast<size_t>(last - first) + 1;
    const size_t needed = TOC_HEADER_SIZE + TOC_DESCRIPTOR_SIZE * (count + 1);
    // The length field does not count its own two bytes. Twelve tracks need 4 + 8 * 13 = 108
    // bytes, so the field must be at least 106.
    if (dataLength + 2 < needed) {
        *error = Error(ErrorCode::Corrupt, "the data length does not hold " + std::to_string(count) +
                                               " tracks and the lead-out", 0);
        return false;
    }
    if (returned < needed) {
        *error = Error(ErrorCode::Truncated, "the drive returned " + std::to_string(returned) + " of " +
                                                 std::to_string(needed) + " bytes of the table of contents",
                       static_cast<int64_t>(returned));
        return false;
    }
    toc->entries.reserve(count + 1);
    // The bound is inclusive because the lead-out follows the last track.
    for (size_t i = 0; i <= count; ++i) {
        const uint8_t* d = answer + TOC_HEADER_SIZE + TOC_DESCRIPTOR_SIZE * i;
        TocDescriptor entry {d[2], static_cast<uint8_t>(d[1] & 0x0F), d[5], d[6], d[7]};
        if (entry.minutes > 99 || entry.seconds > 59 || entry.frames > 74) {
            *error = Error(ErrorCode::Corrupt, "descriptor " + std::to_string(i) + " has an address out of range",
                           static_cast<int64_t>(d - answer + 5));
            // Entries accepted so far are dropped, so the caller never sees half a table. The
            // error offset above points at the minutes byte of the bad descriptor.
            toc->entries.clear();
            return false;
        }
        toc->entries.push_back(entry);
    }
    toc->firstTrack = first;
    toc->lastTrack = last;
    return true;
}

uint32_t FramesBetween(const TocDescriptor& a, const TocDescriptor& b)
{
    // The comparison comes first because a negative difference would become a huge unsigned
    // number.
    return b.address() > a.address() ? static_cast<uint32_t>(b.address() - a.address()) : 0;
}

} // namespace orbica::drives
