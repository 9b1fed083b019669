// One row of an audio disc's track list: what the preview shows, the user
// edits, and the disc scan writes as a track of the content document.
#pragma once

#include <cstdint>
#include <string>

namespace orbica::enrol {

struct AudioTrackRow {
    int trackNumber = 0;      // 1-based
    std::string title;
    std::string performer;
    std::string composer;
    std::string songwriter;
    std::string isrc;
    uint32_t lengthFrames = 0; // 75 a second

    bool operator==(const AudioTrackRow&) const = default;
};

} // namespace orbica::enrol
