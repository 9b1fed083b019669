// The texts of a disc's CD-Text packs: album title and artist, genre, UPC,
// and per track title, performer, songwriter, composer and ISRC.
//
// Packs are walked in order as runs of one type and block. Within a text run
// the data bytes are one sequence of zero-ended strings, the first for the
// album, then track 1, 2, ...; a string may go on over several packs. A
// genre run holds a two-byte genre code followed by the genre text. Packs of
// a later block replace the texts of an earlier one.
#pragma once

#include "drives/CdText.h"

#include <string>
#include <vector>

namespace orbica::drives {

struct CdTextTrack {
    std::string title, performer, songwriter, composer, isrc;
};

struct CdTextInfo {
    std::string album;
    std::string artist;
    std::string genre;
    std::string upc;
    std::vector<CdTextTrack> tracks; // tracks 1..n as rows 0..n-1
};

inline constexpr const char* VARIOUS_ARTISTS = "Various";
// A run longer than this is cut: no disc holds more text in one run.
inline constexpr size_t MAX_CD_TEXT_RUN_BYTES = 3072;

// Decodes packs for a disc of trackCount tracks (strings for later tracks
// are dropped). False when there are no packs or one has a type outside
// 80h to 8Fh; info then holds what was decoded before it. Texts are
// converted from the system's ANSI code page and trimmed.
bool DecodeCdText(const std::vector<CdTextPack>& packs, size_t trackCount, CdTextInfo* info);

// An empty artist becomes the tracks' performer when they all name the same
// one, "Various" when they name different ones, and stays empty when none
// names one.
void ApplyAlbumArtistRule(const std::vector<std::string>& performers, std::string* artist);

} // namespace orbica::drives
