// The texts of a disc's CD-Text packs: album title and artist, genre, UPC,
// and per track title, performer, songwriter, composer and ISRC.
//
// Packs are walked in order as runs of one type and block. Within a text run
// the data bytes are one sequence of zero-ended strings, the first for the
// album, then track 1, 2, ...; a string may go on over several packs. A
// genre run holds a two-byte genre code followed by the genre text. Packs of
// a later block replace the texts of an earlier one.
//
// A block's texts are read in the character code its size information
// names (ISO 8859-1 and ASCII through the ANSI code page, MS-JIS as code
// page 932; a block without size information as ANSI); a block in a code we
// cannot read is passed over. Double-byte blocks end their strings with two
// zero bytes. A string of one tab repeats the track before's text. When the
// drive hands the packs' CRCs on, a pack whose CRC fails is dropped with the
// string it held, and the next pack's header puts the strings back in step.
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
// trimmed.
bool DecodeCdText(const std::vector<CdTextPack>& packs, size_t trackCount, CdTextInfo* info);

// An empty artist becomes the tracks' performer when they all name the same
// one, "Various" when they name different ones, and stays empty when none
// names one.
void ApplyAlbumArtistRule(const std::vector<std::string>& performers, std::string* artist);

} // namespace orbica::drives
