// A Lyrics3 block, which sits between the audio and the ID3v1 tag.
//
// Version 1:  "LYRICSBEGIN", up to 5100 bytes of lyrics, "LYRICSEND".
// Version 2:  "LYRICSBEGIN", fields, six decimal digits (the bytes from
//             "LYRICSBEGIN" up to the digits), "LYRICS200". A field is a
//             3-letter id, five decimal digits of size, then its data; only
//             "LYR" (the lyrics) is taken.
#pragma once

#include "OrbicaMedia/audio/AudioSource.h"

#include <cstdint>
#include <string>

namespace orbica::media {

class Lyrics3Block {
public:
    // Looks for a block that ends right before tagStart (the offset of the
    // ID3v1 tag). Every size is checked against the bytes in front of the
    // tag; false when no well-formed block is there.
    bool read(AudioSource& source, uint64_t tagStart);

    int version = 0;          // 1 or 2
    uint64_t blockLength = 0; // bytes from "LYRICSBEGIN" to the end marker
    std::string lyrics;       // 8-bit text of the file
};

} // namespace orbica::media
